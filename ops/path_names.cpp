/*
 * Cuts a path down to its file name and turns the cartridge's fixed-length ROM name into a
 * proposed backup name.
 */
#include "ops/path_names.h"

#include <cctype>
#include <cstring>

const char* displayName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash) return slash + 1;
  const char* backslash = std::strrchr(path, '\\');
  return backslash ? backslash + 1 : path;
}

std::string trimmedRomName(const char (&romName)[ROM_NAME_LENGTH + 1]) {
  char name[ROM_NAME_LENGTH + 1];
  std::memcpy(name, romName, ROM_NAME_LENGTH);
  name[ROM_NAME_LENGTH] = '\0';
  // Stopping at index 1 keeps a blank first byte: twelve spaces leave one space, and the proposal
  // " .ngp".
  for (int i = ROM_NAME_LENGTH - 1; i >= 1; --i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c != '\0' && !std::isspace(c)) break;
    name[i] = '\0';
  }
  return name;
}

std::string proposedBackupName(const char (&romName)[ROM_NAME_LENGTH + 1]) {
  return trimmedRomName(romName) + ".ngp";
}
