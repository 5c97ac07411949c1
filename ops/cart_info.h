#pragma once
// Cart Info and Protected Blocks, the two reports on the cartridge. A report
// has no result of its own: it did its job when a chip answered.
#include "ops/frontend.h"

// Each chip's identification, the total size, the ROM name, and what the
// cartridge's header says. Done when detection found a chip.
Outcome reportCartInfo(Frontend& fe, const OperationOptions& options = {});
// The protection state of every block, with the cartridge as Cart Info shows
// it on a front end that shows it at every detection. Done when detection
// found a chip.
Outcome reportProtectedBlocks(Frontend& fe, const OperationOptions& options = {});
