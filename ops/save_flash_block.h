#pragma once
// The flash block a save-game's block falls into: what a restore erases
// whole, and what its safety copy keeps.
#include <vector>

#include "ops/save_data.h"

// The flash block that holds a cartridge address, as the chip has it, by the
// latest detection's chip size (flashBlockOf with G_chipSize).
using FlashBlock = FlashBlockSpan;
FlashBlock flashBlockAt(unsigned long cartAddr);

// The bytes of a whole flash block; false after a line naming the failed read.
bool readFlashBlock(const FlashBlock& fb, std::vector<unsigned char>* bytes);
