#pragma once
// Verify ROM: compares a ROM image file with the cartridge, block by block.
// A difference fails, except in the unprotected blocks (save data) of a
// cartridge that has protected blocks, where it is only noted.
#include "ops/frontend.h"

enum class VerifyResult {
  Equal,            // every byte compared was equal
  SaveDataDiffers,  // only unprotected blocks of a cartridge with protected blocks differed
  FileLarger,       // the cartridge passed, but the file goes on past its end
  Failed,           // a mismatch, a cancel, a failure, or nothing compared
};

// The whole operation, with its outcome. Only a result other than Failed
// ends with a line beginning "Verified".
VerifyResult verifyRomOutcome(Frontend& fe);
// True only when the cartridge equals the file.
bool verifyRom(Frontend& fe);
