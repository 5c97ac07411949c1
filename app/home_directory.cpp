#include "app/home_directory.h"

#include "link/log.h"
#include "platform/files.h"

void changeToHomeDirectory(const HomeLookups& lookups) {
  const char* dir = findHomeDirectory(lookups);
  if (!dir) {
    printWindow("Could not change to home directory.");
    return;
  }
  if (!changeDirectory(dir)) {
    // Not reported: the run simply stays where it started.
  }
}
