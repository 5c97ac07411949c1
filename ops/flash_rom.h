#pragma once
// Flash ROM: writes a ROM image file chosen by the user into the cartridge's
// flash chips, erasing them first, then reads back what it wrote. The write
// modes are in ops/flash_write_modes.h.
#include "ops/frontend.h"

// Done only when the run logged "Flashing done.": every byte of the file
// written, and read back equal unless the options turn the read-back off.
// The options also say whether a ROM without a licence string is refused.
Outcome flashRom(Frontend& fe, const OperationOptions& options = {});
