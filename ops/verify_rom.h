#pragma once
// Verify ROM: compares a ROM image file with the cartridge, block by block.
// A difference fails, except in the unprotected blocks (save data) of a
// cartridge that has protected blocks, where it is only noted.
#include "ops/frontend.h"

// The whole operation, with its outcome. Only an outcome other than Failed
// ends with a line beginning "Verified".
Outcome verifyRomOutcome(Frontend& fe);
// True only when the cartridge equals the file.
bool verifyRom(Frontend& fe);
