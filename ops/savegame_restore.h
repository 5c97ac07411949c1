#pragma once
// Write Savegame: writes the blocks of a save-game file back into the
// cartridge, erasing each flash block they fall into once and programming 32
// bytes per request; the bytes of those flash blocks that the file does not
// hold are read before the erase and written back after it. The whole file is
// read and checked, against the file format and against the detected
// cartridge, and the flash blocks to be erased are kept in a safety copy
// (ops/savegame_safety_copy.h) before anything is erased.
#include "ops/frontend.h"

// True only when "Writing a save-game done." was logged.
bool restoreSaveGame(Frontend& fe);
