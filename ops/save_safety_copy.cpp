#include "ops/save_safety_copy.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cart/cart_state.h"
#include "cart/detect.h"
#include "link/log.h"
#include "ops/path_names.h"
#include "ops/save_flash_block.h"
#include "ops/savegame_file.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/system.h"

namespace {

// Every flash block a restore of `save` erases, each once, in rising address
// order (chip 0 before chip 1).
std::vector<FlashBlock> flashBlocksToErase(const SaveGame& save) {
  std::vector<FlashBlock> blocks;
  for (const SaveBlock& b : save.blocks) {
    const FlashBlock fb = flashBlockAt(b.cartAddr);
    const auto same = [&fb](const FlashBlock& o) { return o.start == fb.start; };
    if (std::find_if(blocks.begin(), blocks.end(), same) == blocks.end()) blocks.push_back(fb);
  }
  std::sort(blocks.begin(), blocks.end(),
            [](const FlashBlock& a, const FlashBlock& b) { return a.start < b.start; });
  return blocks;
}

// Names tried for copies made within the same second before giving up.
constexpr unsigned int MOST_ATTEMPTS = 100;

WallClock g_clock = nullptr;

std::time_t now() { return g_clock ? g_clock() : std::time(nullptr); }

bool keptInName(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

std::string failure(const std::string& what, const std::string& path, int error) {
  return what + " '" + path + "': " + std::strerror(error);
}

// The folders hold the user's save data alone: each one made here is private.
bool makeFolders(const std::string& path, std::string* why) {
  std::string failed;
  if (makePrivateFolders(path, &failed)) return true;
  *why = failure("can't create the folder", failed, errno);
  return false;
}

// The file Backup Savegame would write for these whole flash blocks; false
// after the failed read's line.
bool encodeCopy(const std::vector<FlashBlock>& blocks, std::vector<unsigned char>* file) {
  SaveGameHeader header;
  header.numBlocks = static_cast<std::uint16_t>(blocks.size());
  for (const FlashBlock& fb : blocks) header.len += SAVEGAME_HEADER_SIZE + fb.size;
  file->resize(SAVEGAME_HEADER_SIZE);
  encodeFileHeader(header, file->data());
  for (const FlashBlock& fb : blocks) {
    unsigned char raw[SAVEGAME_HEADER_SIZE];
    encodeBlockHeader({cartToConsoleAddr(fb.start), fb.size}, raw);
    file->insert(file->end(), raw, raw + sizeof raw);
    std::vector<unsigned char> bytes;
    if (!readFlashBlock(fb, &bytes)) return false;
    file->insert(file->end(), bytes.begin(), bytes.end());
  }
  return true;
}

// 0, or the errno of the write or sync that failed; the file is closed.
int writeAll(std::FILE* file, const std::vector<unsigned char>& bytes) {
  int error = 0;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0 ||
      !syncFile(file))
    error = errno ? errno : EIO;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  return error;
}

// A new file in `dir`, created only where no file is, so that no earlier copy
// is ever replaced.
std::FILE* createNew(const std::string& dir, std::string* path, std::string* why) {
  const std::time_t when = now();
  for (unsigned int attempt = 1; attempt <= MOST_ATTEMPTS; ++attempt) {
    *path = dir + PATH_SEPARATOR + safetyCopyName(G_cartRomName, when, attempt);
    std::FILE* file = createNewFile(*path);
    if (file) return file;
    if (errno != EEXIST) {
      *why = failure("can't create", *path, errno);
      return nullptr;
    }
  }
  *why = "every name for it in '" + dir + "' is taken";
  return nullptr;
}

bool storeCopy(const std::vector<unsigned char>& bytes, std::string* path, std::string* why) {
  const std::string dir = safetyCopyDir();
  if (dir.empty()) {
    *why = NO_USER_DATA_FOLDER;
    return false;
  }
  if (!makeFolders(dir, why)) return false;
  std::FILE* file = createNew(dir, path, why);
  if (!file) return false;
  const int error = writeAll(file, bytes);
  if (error == 0) {
    // The copy must outlive a power cut during the erase that follows.
    syncFolderOf(*path);
    return true;
  }
  *why = failure("can't write", *path, error);
  removeFile(*path);
  return false;
}

}  // namespace

std::string safetyCopyDir() {
  const std::string data = userDataFolder();
  if (data.empty()) return "";
  return data + PATH_SEPARATOR + "vanterra" + PATH_SEPARATOR + "save-backups";
}

std::string safetyCopyName(const char (&romName)[ROM_NAME_LENGTH + 1], std::time_t when,
                           unsigned int attempt) {
  std::string name = trimmedRomName(romName);
  for (char& c : name)
    if (!keptInName(c)) c = '_';
  if (name.empty()) name = "save";
  if (name[0] == '.') name[0] = '_';
  const std::tm local = localTime(when);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
  name += stamp;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".ngf";
}

void setWallClockForTests(WallClock clock) { g_clock = clock; }

bool makeSafetyCopy(const SaveGame& save, std::string* path) {
  const std::vector<FlashBlock> blocks = flashBlocksToErase(save);
  if (blocks.empty()) return true;
  std::vector<unsigned char> bytes;
  if (!encodeCopy(blocks, &bytes)) return false;
  // The quiet detection of a restore leaves the name of an earlier cartridge.
  std::string why = "the ROM name could not be read";
  if (!readRomName() || !storeCopy(bytes, path, &why)) {
    printWindow("restoreSaveGameToCart: no safety copy of the save data, so nothing is erased: %s",
                why.c_str());
    return false;
  }
  printWindow("Safety copy of the save data before erasing: '%s'", path->c_str());
  return true;
}
