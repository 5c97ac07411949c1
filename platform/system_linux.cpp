/*
 * Answers questions about the system from libc calls and /etc/os-release. systemDescription joins
 * the kernel's name, release and machine with the distribution's name, and leaves out whichever
 * part it cannot get.
 */
#include "platform/system.h"

#include <sys/random.h>
#include <sys/utsname.h>

#include <fstream>

std::tm localTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

unsigned int systemRandom() {
  unsigned int value = 0;
  // A short read counts as failure too, so a partly filled value is not returned.
  if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) value = 0;
  return value;
}

namespace {
// The distribution's own name, from os-release; empty when it gives none.
std::string distributionName() {
  std::ifstream in("/etc/os-release");
  const std::string key = "PRETTY_NAME=";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    // The value is usually quoted: "Debian" in quotes becomes Debian. The size test keeps a lone
    // quote, which is both first and last character, from being stripped twice.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return "";
}
}  // namespace

std::string systemDescription() {
  utsname u{};
  std::string text = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release + " " + u.machine
                                    : std::string("Linux");
  const std::string distribution = distributionName();
  if (!distribution.empty()) text += " (" + distribution + ")";
  return text;
}

const char* usbAccessNeeds() { return "the udev rule"; }

std::vector<std::string> linkerRefusedHint() {
  return {"The linker is there, but this user", "may not open it: install the udev rule",
          VT_UDEV_RULE_PATH, "(the package does), then unplug the", "linker and plug it in again."};
}
