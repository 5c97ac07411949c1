#pragma once
// The program's version and licence, shown by the GUI's banner and the
// terminal front end.
#include <string>

constexpr int VERSION_MAJOR = 1;
constexpr int VERSION_MINOR = 2;
constexpr int BUILD = 1001;
constexpr const char* LICENSE_LINE = "GPL-3.0-or-later free software, no warranty.";

// "NAME v1.2 build 1001": the program that wrote a dump report.
inline std::string programVersion(const char* name) {
  return std::string(name) + " v" + std::to_string(VERSION_MAJOR) + "." +
         std::to_string(VERSION_MINOR) + " build " + std::to_string(BUILD);
}
