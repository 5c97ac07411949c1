#include "ops/savegame_safety_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cart/detect.h"
#include "link/log.h"
#include "ops/output_file.h"
#include "ops/rom_name.h"
#include "ops/savegame_erase.h"

namespace {

constexpr const char* SUBFOLDER = "vanterra/save-backups";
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

// The folders hold the user's save data alone: each one made here gets 0700.
bool makeFolders(const std::string& path, std::string* why) {
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    const std::string part = path.substr(0, end);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *why = failure("can't create the folder", part, errno);
      return false;
    }
  }
  return true;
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

// 0, or the errno of the write or sync that failed.
int writeAll(int fd, const std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return fsync(fd) == 0 ? 0 : errno;
}

// A new file in `dir`: O_EXCL, so that no earlier copy is ever replaced.
int createNew(const std::string& dir, std::string* path, std::string* why) {
  const std::time_t when = now();
  for (unsigned int attempt = 1; attempt <= MOST_ATTEMPTS; ++attempt) {
    *path = dir + "/" + safetyCopyName(G_cartRomName, when, attempt);
    const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      *why = failure("can't create", *path, errno);
      return -1;
    }
  }
  *why = "every name for it in '" + dir + "' is taken";
  return -1;
}

bool storeCopy(const std::vector<unsigned char>& bytes, std::string* path, std::string* why) {
  const std::string dir = safetyCopyDir();
  if (dir.empty()) {
    *why = "neither XDG_DATA_HOME nor HOME names a folder for it";
    return false;
  }
  if (!makeFolders(dir, why)) return false;
  const int fd = createNew(dir, path, why);
  if (fd < 0) return false;
  int error = writeAll(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    // The copy must outlive a power cut during the erase that follows.
    syncDirectory(*path);
    return true;
  }
  *why = failure("can't write", *path, error);
  unlink(path->c_str());
  return false;
}

}  // namespace

bool makeSafetyCopy(const SaveGame& save) {
  const std::vector<FlashBlock> blocks = flashBlocksToErase(save);
  if (blocks.empty()) return true;
  std::vector<unsigned char> bytes;
  if (!encodeCopy(blocks, &bytes)) return false;
  // The quiet detection of a restore leaves the name of an earlier cartridge.
  std::string path;
  std::string why = "the ROM name could not be read";
  if (!readRomName() || !storeCopy(bytes, &path, &why)) {
    printWindow("restoreSaveGameToCart: no safety copy of the save data, so nothing is erased: %s",
                why.c_str());
    return false;
  }
  printWindow("Safety copy of the save data before erasing: '%s'", path.c_str());
  return true;
}

std::string safetyCopyDir() {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/" + SUBFOLDER;
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.local/share/" + SUBFOLDER;
  return "";
}

std::string safetyCopyName(const char (&romName)[ROM_NAME_LENGTH + 1], std::time_t when,
                           unsigned int attempt) {
  std::string name = trimmedRomName(romName);
  for (char& c : name)
    if (!keptInName(c)) c = '_';
  if (name.empty()) name = "save";
  if (name[0] == '.') name[0] = '_';
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
  name += stamp;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".ngf";
}

void setWallClockForTests(WallClock clock) { g_clock = clock; }
