#include "ops/file_report.h"

#include <algorithm>
#include <cctype>

#include "link/log.h"
#include "ops/image_report.h"
#include "ops/path_names.h"
#include "ops/savegame_file.h"

namespace {
unsigned long long ull(std::uint64_t v) { return static_cast<unsigned long long>(v); }

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
}  // namespace

bool namesSaveGame(const std::string& path) {
  const std::string ext = ".ngf";
  const std::string name = displayName(path.c_str());
  return name.size() > ext.size() && lowerCase(name.substr(name.size() - ext.size())) == ext;
}

bool reportSaveGameFile(const std::string& path) {
  SaveGame save;
  if (!readSaveGameFile(path.c_str(), &save)) return false;
  unsigned long total = 0;
  for (const SaveBlock& b : save.blocks) total += static_cast<unsigned long>(b.len);
  const std::size_t count = save.blocks.size();
  printWindow("Save-game '%s': %d block%s, 0x%lX bytes of save data.", displayName(path.c_str()),
              static_cast<int>(count), count == 1 ? "" : "s", total);
  int k = 0;
  for (const SaveBlock& b : save.blocks)
    printWindow("Block %d: NGPCaddr=0x%08llX, 0x%lX bytes, chip %d offset 0x%06X", ++k,
                ull(b.ngpcAddr), static_cast<unsigned long>(b.len), b.chip, b.chipOffset);
  return true;
}

void reportGivenFile(Frontend& fe, const std::string& path) {
  printWindow("");
  printWindow("Opened with '%s':", path.c_str());
  // Each outcome, the verdict included, is in the lines these log.
  if (namesSaveGame(path)) reportSaveGameFile(path);
  else identifyRomPath(fe, path);
}
