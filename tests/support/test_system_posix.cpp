/*
 * Gives the tests' system helpers their POSIX form, mostly as single system calls whose result is
 * passed on. The umask, signal handlers and file size limit belong to the whole process, so code
 * that changes them for a while puts them back.
 */
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/test_system.h"

const char* lacks(SystemFeature feature) {
  if (feature == SystemFeature::HeldFiles)
    return "POSIX systems let every program open and replace a file another one has open";
  return nullptr;
}

int makeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600); }

int makeSymlink(const std::string& target, const std::string& path) {
  return symlink(target.c_str(), path.c_str());
}

int makeNullDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3));
}

void setVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
void unsetVariable(const char* name) { unsetenv(name); }
const char* const THROUGH_A_FILE_ERROR = "Not a directory";
const char* const HOME_VARIABLE = "HOME";
const char* const DATA_HOME_VARIABLE = "XDG_DATA_HOME";

std::vector<std::string> refusedLinkerLines() {
  return {"",
          "The linker is there, but this user",
          "may not open it: install the udev rule",
          VT_UDEV_RULE_PATH,
          "(the package does), then unplug the",
          "linker and plug it in again."};
}

unsigned creationMask() {
  // The umask can be read only by setting it, so it is zero until the next line restores it.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

void raiseBrokenPipe() { raise(SIGPIPE); }

void raiseHangUp() { raise(SIGHUP); }

bool runningAsSuperuser() { return geteuid() == 0; }

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  savedCurrent_ = limit.rlim_cur;
  savedMaximum_ = limit.rlim_max;
  // Ignored before the limit drops, so that a write past it fails instead of ending the process.
  previousHandler_ = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit changes; the hard one stays, which lets the destructor raise it again
  // without privileges.
  limit.rlim_cur = bytes;
  ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  const rlimit saved = {savedCurrent_, savedMaximum_};
  // The limit goes back before the handler, so the low limit is never in force with the signal
  // active.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler_);
}

// Leaves handle_ null, so ok() is false, in line with lacks().
HeldFile::HeldFile(const std::string&) {}
void HeldFile::release() {}
