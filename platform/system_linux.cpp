#include "platform/system.h"

#include <sys/random.h>
#include <sys/utsname.h>

std::string systemDescription() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

std::tm localTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

unsigned int systemRandom() {
  unsigned int value = 0;
  if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) value = 0;
  return value;
}

const char* usbAccessNeeds() { return "the udev rule"; }

std::vector<std::string> linkerRefusedHint() {
  return {"The linker is there, but this user", "may not open it: install the udev rule",
          VT_UDEV_RULE_PATH, "(the package does), then unplug the", "linker and plug it in again."};
}
