#pragma once
// Flash ROM's last phase: the cartridge is read back and compared with the
// bytes that were written, so that a byte the chip took but did not keep is
// found before the user trusts the cartridge.
#include "ops/frontend.h"

// Whether Flash ROM reads back (on unless the terminal's --no-verify).
extern bool G_flashReadBack;

enum class ReadBack {
  Equal,           // the cartridge holds the file's first writeLength bytes
  ChipEqual,       // Write Processing skipped a chip; the chip written holds its part
  NothingWritten,  // Write Processing skipped every chip the file reached
  Failed,          // a difference, a cancel or a failed read, logged
};

// Reads back ROM offsets 0 to `writeLength` of the chips this run wrote and
// compares them with `rom`, under the progress window "Reading back".
ReadBack readBackFlash(Frontend& fe, const unsigned char* rom, unsigned int writeLength);
