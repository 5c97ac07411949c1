#include "ops/savegame_name.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

constexpr int NAME_TRIES = 100;
constexpr int RANDOM_CHARS = 6;
constexpr char NAME_CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

unsigned int systemRandom() {
  unsigned int value = 0;
  // A failure leaves 0: the names repeat, are found taken, and no name is
  // proposed; nothing worse.
  if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) value = 0;
  return value;
}

// Only a name that is certainly absent counts as free: lstat also sees a
// dangling link, and any other failure than "no such file" counts as taken.
bool isFree(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

std::string proposeSaveGameName(const std::string& dir, const RandomSource& random) {
  for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
    std::string name = "savegame-";
    for (int i = 0; i < RANDOM_CHARS; ++i) name += NAME_CHARS[random() % (sizeof NAME_CHARS - 1)];
    name += ".ngf";
    if (isFree(dir + "/" + name)) return name;
  }
  return std::string();
}

std::string proposeSaveGameName() { return proposeSaveGameName(".", systemRandom); }
