#pragma once
// The program's version and licence, shown by the GUI's banner and the
// terminal front end.
constexpr int VERSION_MAJOR = 1;
constexpr int VERSION_MINOR = 2;
constexpr int BUILD = 1001;
constexpr const char* LICENSE_LINE = "GPL-3.0-or-later free software, no warranty.";
