#include "app/home_directory.h"

#include <unistd.h>

#include <cstdlib>

#include "link/log.h"

namespace {
const char* usable(const char* dir) { return dir && *dir ? dir : nullptr; }

const char* homeOf(const struct passwd* entry) { return entry ? usable(entry->pw_dir) : nullptr; }
}  // namespace

const HomeLookups& systemHomeLookups() {
  static const HomeLookups system = {
      [] { return static_cast<const char*>(getlogin()); },
      [](const char* name) { return static_cast<const struct passwd*>(getpwnam(name)); },
      [] { return static_cast<const struct passwd*>(getpwuid(getuid())); },
      [] { return static_cast<const char*>(std::getenv("HOME")); },
  };
  return system;
}

const char* findHomeDirectory(const HomeLookups& lookups) {
  const char* login = lookups.login();
  if (const char* dir = login ? homeOf(lookups.byName(login)) : nullptr) return dir;
  if (const char* dir = homeOf(lookups.byRealUid())) return dir;
  return usable(lookups.homeVariable());
}

void changeToHomeDirectory(const HomeLookups& lookups) {
  const char* dir = findHomeDirectory(lookups);
  if (!dir) {
    printWindow("Could not change to home directory.");
    return;
  }
  if (chdir(dir) != 0) {
    // Not reported: the run simply stays where it started.
  }
}
