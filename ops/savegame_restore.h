#pragma once
// Write Savegame: writes the blocks of a save-game file back into the
// cartridge, erasing each flash block they fall into once and programming 32
// bytes per request; the bytes of those flash blocks that the file does not
// hold are read before the erase and written back after it. The whole file is
// read and checked, against the file format and against the detected
// cartridge, and the flash blocks to be erased are kept in a safety copy
// before anything is erased. Once every block is written, the blocks are read
// back and compared with the file; a difference, a cancel or a failed read
// there fails the restore with a line naming the safety copy.
//
// The safety copy is described in ops/save_safety_copy.h.
#include "ops/frontend.h"

// Done only when "Writing a save-game done." was logged.
Outcome restoreSaveGame(Frontend& fe, const OperationOptions& options = {});
