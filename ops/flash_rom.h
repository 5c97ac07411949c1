#pragma once
// Flash ROM: writes a ROM image file chosen by the user into the cartridge's
// flash chips, erasing them first, then reads back what it wrote. The write
// modes are in ops/flash_write_modes.h.
#include "ops/frontend.h"

// True only when the run logged "Flashing done.": every byte written, and
// read back equal unless the options turn the read-back off. The options
// also say whether a ROM without a licence string is refused.
bool flashRom(Frontend& fe, const OperationOptions& options = {});

enum class ReadBack {
  Equal,           // the cartridge holds the file's first writeLength bytes
  ChipEqual,       // Write Processing skipped a chip; the chip written holds its part
  NothingWritten,  // Write Processing skipped every chip the file reached
  Failed,          // a difference, a cancel or a failed read, logged
};

// The last phase: reads back ROM offsets 0 to `writeLength` of the chips
// this run wrote and compares them with `rom`, under the progress window
// "Reading back".
ReadBack readBackFlash(Frontend& fe, const unsigned char* rom, unsigned int writeLength);
