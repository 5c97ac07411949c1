#pragma once
// Flash ROM: writes a ROM image file chosen by the user into the cartridge's
// flash chips, erasing them first.
#include "ops/frontend.h"

// True only when the run ended with "Flashing done.".
bool flashRom(Frontend& fe);
