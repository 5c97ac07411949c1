#pragma once
// UTF-8, the program's text, and UTF-16, Windows' own: every name crosses
// into the system's -W calls through these, so a name means the same
// whatever the code page.
#include <string>

std::wstring widened(const std::string& utf8);
std::string narrowed(const wchar_t* utf16);
