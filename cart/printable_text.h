#pragma once
// Text read from a cartridge or a ROM file, made safe for a log line: a name
// can hold any byte, and a line break, a bell or a terminal's escape must not
// reach the log or the terminal as such.
#include <string>

// Unprintable bytes (names may be padded with NULs) become '.'; a printable
// text stays as it is.
std::string printableText(const std::string& text);
