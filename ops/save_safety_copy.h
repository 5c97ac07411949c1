#pragma once
// The safety copy of a save-game restore: the whole flash blocks the restore
// is about to erase, read from the cartridge and kept as a save-game file in
// the user's data folder ($XDG_DATA_HOME, else ~/.local/share; %LOCALAPPDATA%
// on Windows; then vanterra/save-backups/), named after the ROM name and the
// local date and time. A copy never replaces another file; restoring it puts
// those flash blocks back as they were. A restore whose copy cannot be made
// erases nothing.
#include <ctime>
#include <string>

#include "cart/cart_state.h"
#include "ops/savegame_file.h"

// Reads the flash blocks a restore of `save` erases and writes them into a new
// file, then logs where it is and gives its path. False after a line saying
// why no copy was made. A save that erases nothing needs no copy: true, and
// nothing is logged.
bool makeSafetyCopy(const SaveGame& save, std::string* path);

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
