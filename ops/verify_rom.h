#pragma once
// Verify ROM: compares a ROM image file with the cartridge, block by block.
// A difference fails, except in the unprotected blocks (save data) of a
// cartridge that has protected blocks, where it is only noted.
#include "ops/frontend.h"

// Done only when the cartridge equals the file. Only an outcome other than
// Failed ends with a line beginning "Verified".
Outcome verifyRom(Frontend& fe, const OperationOptions& options = {});
