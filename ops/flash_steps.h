#pragma once
// The steps Flash ROM's full flash and its changed-only flash share: the
// last look for a cancel before anything is erased, the refusal of a
// protected block, the read-back and the lines a flash ends with.
#include <vector>

#include "ops/flash_write_modes.h"
#include "ops/frontend.h"

// What one Flash ROM run writes, settled before anything is erased.
struct FlashJob {
  const char* path;
  const unsigned char* rom;  // the file's first writeLength bytes
  unsigned int writeLength;  // the smaller of the file and the cartridge
  unsigned int romSize;      // the whole file's, less 0xFF padding past the cartridge's end
  WriteMode mode;
  unsigned char turbo;
  bool readBack;
};

// The last point at which a cancel costs the cartridge nothing; true after
// the lines saying so. A cancel asked for earlier (the terminal's Ctrl-C
// during detection) is seen here too.
bool cancelledBeforeErase(Frontend& fe);
// The lines of such a cancel.
void sayCancelledBeforeErase();
// After a cancel or failure that left the cartridge erased or partly written:
// the line that says how to mend it.
void adviseFlashAgain(const char* path);

// The lines that refuse a write reaching a protected block.
void refuseProtectedBlock(unsigned char chip, unsigned char block);

// ROM offsets `from` to `to`.
struct Stretch {
  unsigned int from;
  unsigned int to;
};

// The ROM offsets below `writeLength` on chips this run writes: a chip that
// Write Processing skips is left as it was.
Stretch writtenStretch(unsigned int writeLength);

enum class ReadBack {
  Equal,           // the cartridge holds the file's first writeLength bytes
  ChipEqual,       // Write Processing skipped a chip; the chip written holds its part
  NothingWritten,  // Write Processing skipped every chip the file reached
  AlreadyEqual,    // a changed-only flash found nothing to write, by its comparison read
  Failed,          // a difference, a cancel or a failed read, logged
  NotReadBack,     // the user chose not to read back
};

// Reads back the stretches written and compares them with `want`, which
// holds ROM offsets from 0 on, under the progress window "Reading back".
ReadBack readBackFlash(Frontend& fe, const unsigned char* want, const std::vector<Stretch>& written,
                       unsigned int writeLength);

// The lines after the write and read-back; true when the flash is done: what
// was written reads back as the file, unless the user chose not to read
// back, and the file was written whole.
bool endFlash(ReadBack result, const FlashJob& job);
