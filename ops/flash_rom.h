#pragma once
// Flash ROM: writes a ROM image file chosen by the user into the cartridge's
// flash chips, erasing them first, then reads back what it wrote.
#include "ops/frontend.h"

// True only when the run logged "Flashing done.": every byte written, and
// read back equal unless G_flashReadBack is off.
bool flashRom(Frontend& fe);
