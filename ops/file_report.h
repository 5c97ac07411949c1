#pragma once
// What a file handed to the program (by the desktop, on the GUI's command
// line) says about itself, before any cartridge is involved: a ROM image as
// Identify judges it, a save-game by its blocks.
#include <string>

#include "ops/frontend.h"

// By the name, as the desktop goes: ".ngf" in any case is a save-game,
// anything else is taken for a ROM image.
bool namesSaveGame(const std::string& path);

// Logs the save-game's blocks, or the reader's reason for refusing the file.
bool reportSaveGameFile(const std::string& path);

// Identify: a save file of any layout by its blocks (an ares image only by its
// name, <rom>.sav, since a ROM image is one as well), anything else as
// identifyRomFile judges a ROM image. Done for a save file read whole or a
// known dump.
Outcome identifyFile(Frontend& fe, const OperationOptions& options = {});

// Logs the file under a heading line: a ROM image's header, checksums and
// known-dump verdict (the shipped lists), or a save-game's blocks; or why it
// could not be read.
void reportGivenFile(Frontend& fe, const std::string& path);
