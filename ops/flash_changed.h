#pragma once
// Flash ROM's changed-only flash: the cartridge is read where the file
// covers it and compared block by block, and only the blocks that differ are
// erased, each alone, and written again, then read back; a differing block
// that reads blank (all 0xFF) is written without an erase. A small change to
// a large ROM then costs the time of a few blocks, not of two chips.
#include "ops/flash_steps.h"
#include "ops/frontend.h"

// Runs after Flash ROM's checks of the file, its detection and its choice of
// write mode. True only when the run logged "Flashing done." or that the
// cartridge already equals the file. A failure or cancel once something was
// erased names the block left erased but not written.
bool flashChangedBlocks(Frontend& fe, const FlashJob& job);
