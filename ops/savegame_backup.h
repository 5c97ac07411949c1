#pragma once
// Backup Savegame: copies the unprotected blocks of an official cartridge,
// where games keep their save data, into a save-game file. Refuses the
// makers' own flash cartridge. A file that was not completed is removed, and
// an older file of the chosen name stays as it was. The front end's stop
// request (the terminal's Ctrl-C) is honoured between two reads.
#include <functional>
#include <string>

#include "ops/frontend.h"

// Done only when "Save-game backup done." was logged.
Outcome backupSaveGame(Frontend& fe, const OperationOptions& options = {});

// The file name proposed: "savegame-" + six characters + ".ngf", one that
// does not exist yet, so that accepting the proposal never overwrites an
// earlier backup.
using RandomSource = std::function<unsigned int()>;

// Tries a bounded number of random names in `dir`; empty when every one was
// taken (or `dir` cannot be looked into), and the chooser then gets no preset.
std::string proposeSaveGameName(const std::string& dir, const RandomSource& random);
// In the current directory, with the system's random numbers.
std::string proposeSaveGameName();
