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
// The safety copy: the whole flash blocks the restore is about to erase, read
// from the cartridge and kept as a save-game file in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share; %LOCALAPPDATA% on Windows; then
// vanterra/save-backups/), named after the ROM name and the local date and
// time. A copy never replaces another file; restoring it puts those flash
// blocks back as they were. A restore whose copy cannot be made erases
// nothing.
#include <ctime>
#include <string>

#include "cart/cart_state.h"
#include "ops/frontend.h"

// Done only when "Writing a save-game done." was logged.
Outcome restoreSaveGame(Frontend& fe, const OperationOptions& options = {});

// The folder the safety copies go into, in the user's data folder
// (platform/folders.h); empty when the environment names none.
std::string safetyCopyDir();
// A copy's file name: the trimmed ROM name with every character other than
// letters, digits, '-', '_' and '.' (and a leading '.') made '_' ("save" when
// nothing is left), "-YYYYMMDD-HHMMSS" in local time, "-N" from the second
// try on, and ".ngf".
std::string safetyCopyName(const char (&romName)[ROM_NAME_LENGTH + 1], std::time_t when,
                           unsigned int attempt);

// Tests fix the time the names carry; null restores the system's clock.
using WallClock = std::time_t (*)();
void setWallClockForTests(WallClock clock);
