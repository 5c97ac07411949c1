/*
 * Keeps the path of the one file given at start-up and offers it to the log report and to choosers
 * whose pattern fits its kind. An empty path means no file.
 */
#include "app/desktop_file.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/gui_frontend.h"
#include "ops/file_report.h"
#include "ops/rom_file.h"
#include "ops/savegame_file.h"

namespace fs = std::filesystem;

namespace {
std::string& theFile() {
  static std::string file;
  return file;
}
}  // namespace

void setDesktopFile(const std::string& path) {
  std::error_code error;
  const fs::path absolute = path.empty() ? fs::path() : fs::absolute(fs::u8path(path), error);
  // Without the current folder the name stays as given.
  theFile() = error ? path : absolute.u8string();
}

const std::string& desktopFile() { return theFile(); }

void reportDesktopFile() {
  if (theFile().empty()) return;
  GuiFrontend fe;
  reportGivenFile(fe, theFile());
}

const char* desktopFileFor(const char* pattern) {
  if (theFile().empty() || !pattern) return nullptr;
  const char* kindPattern = namesSaveGame(theFile()) ? SAVEGAME_PATTERN : ROM_FILE_PATTERN;
  // Patterns are compared as text, so "*.txt" gets null even with a file set. The pointer stays
  // good only until the next setDesktopFile.
  return std::strcmp(pattern, kindPattern) == 0 ? theFile().c_str() : nullptr;
}
