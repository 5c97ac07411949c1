#pragma once
// Backup Savegame: copies the unprotected blocks of an official cartridge,
// where games keep their save data, into a save-game file. Refuses the
// makers' own flash cartridge. A file that was not completed is removed, and
// an older file of the chosen name stays as it was. The front end's stop
// request (the terminal's Ctrl-C) is honoured between two reads.
#include "ops/frontend.h"

// True only when "Save-game backup done." was logged.
bool backupSaveGame(Frontend& fe);
