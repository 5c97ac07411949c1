/*
 * Finds folders from the password database, the environment and /proc. The home lookups sit in a
 * table of functions, so a caller can pass findHomeDirectory others in their place. userDataFolder
 * does not use that search: it reads environment variables alone.
 */
#include "platform/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
// An empty string counts as unset, so the search moves on to the next lookup.
const char* usable(const char* dir) { return dir && *dir ? dir : nullptr; }

const char* homeOf(const struct passwd* entry) { return entry ? usable(entry->pw_dir) : nullptr; }
}  // namespace

const char* const NO_USER_DATA_FOLDER = "neither XDG_DATA_HOME nor HOME names a folder for it";

const HomeLookups& systemHomeLookups() {
  static const HomeLookups system = {
      [] { return static_cast<const char*>(getlogin()); },
      [](const char* name) { return static_cast<const struct passwd*>(getpwnam(name)); },
      [] { return static_cast<const struct passwd*>(getpwuid(getuid())); },
      [] { return static_cast<const char*>(std::getenv("HOME")); },
  };
  return system;
}

// The result points into the lookup's own storage, which a later password or environment call may
// overwrite: copy it before making one.
const char* findHomeDirectory(const HomeLookups& lookups) {
  const char* login = lookups.login();
  if (const char* dir = login ? homeOf(lookups.byName(login)) : nullptr) return dir;
  if (const char* dir = homeOf(lookups.byRealUid())) return dir;
  return usable(lookups.homeVariable());
}

std::string userDataFolder() {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.local/share";
  return "";
}

std::string programFolder() {
  std::error_code ec;
  // The link holds the executable's full path: "/opt/x/bin/tool" gives "/opt/x/bin".
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}
