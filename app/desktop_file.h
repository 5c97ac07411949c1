#pragma once
// The file handed to the GUI on its command line, as the desktop does for
// "Open with": reported in the log once start-up is through, and where the
// choosers that read a file of its kind open.
#include <string>

// Keeps `path` (empty: none) made absolute, so that start-up's move to the
// home directory leaves it naming the same file.
void setDesktopFile(const std::string& path);
const std::string& desktopFile();

// Logs what the file says about itself; nothing when there is none.
void reportDesktopFile();

// The file, for a chooser of an existing file with `pattern` when the file is
// of that kind (a ROM image, a save-game); else null.
const char* desktopFileFor(const char* pattern);
