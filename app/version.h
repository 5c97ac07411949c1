#pragma once
// The program's version, shown by the GUI's banner and the terminal front end.
constexpr int VERSION_MAJOR = 1;
constexpr int VERSION_MINOR = 2;
constexpr int BUILD = 1001;
