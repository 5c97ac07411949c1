#pragma once
// The file name Backup Savegame proposes: "savegame-" + six characters +
// ".ngf", one that does not exist yet, so that accepting the proposal never
// overwrites an earlier backup.
#include <functional>
#include <string>

using RandomSource = std::function<unsigned int()>;

// Tries a bounded number of random names in `dir`; empty when every one was
// taken (or `dir` cannot be looked into), and the chooser then gets no preset.
std::string proposeSaveGameName(const std::string& dir, const RandomSource& random);
// In the current directory, with the system's random numbers.
std::string proposeSaveGameName();
