#pragma once
// The erase phase of Flash ROM: erases the chips the write will reach (less
// the one Write Processing skips) and waits for them under the progress
// window "Erasing Cartridge", which it closes again on every path.
#include "ops/frontend.h"

// False, after "Not able to erase chip %d!", when a chip did not finish.
bool eraseForFlash(Frontend& fe, unsigned int writeLength);
