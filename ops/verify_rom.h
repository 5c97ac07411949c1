#pragma once
// Verify ROM: compares a ROM image file with the cartridge, block by block.
// A difference in a protected block fails; differences in unprotected blocks
// (save data) are only noted.
#include "ops/frontend.h"

// True only when the walk compared at least one byte and reached its timing
// line without a protected-block difference and without a cancel.
bool verifyRom(Frontend& fe);
