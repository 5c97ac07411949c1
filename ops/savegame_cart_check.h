#pragma once
// The checks of an accepted save-game against the cartridge that detection
// just found, made before anything is erased.
#include "ops/savegame_file.h"

// False, after the "numBlocks=%d overflow" line, when the file holds more
// blocks than 35 per chip of the cartridge (a cartridge without a second chip
// counts as one chip). Otherwise false, after a line naming the block, when a
// block lies in a chip the cartridge lacks or beyond its end (offsets there
// wrap onto the chip's start), reaches past the flash block that holds its
// start (only that one is erased), or lies in a protected flash block (it
// cannot be erased).
bool saveGameFitsCart(const SaveGame& save);
