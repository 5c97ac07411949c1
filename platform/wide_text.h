#pragma once
// UTF-8, the program's text, and UTF-16, Windows' own: every name crosses
// into the system's -W calls through these, so a name means the same
// whatever the code page.
#include <string>

std::wstring widened(const std::string& utf8);
std::string narrowed(const wchar_t* utf16);

// A file name for the system's -W calls: widened, and when it is too long for
// the old limit of 260 characters, made absolute in the long form ("\\?\C:\..."
// or "\\?\UNC\server\share\..."), which the system takes up to 32767
// characters long whatever its settings. Shorter names stay as they are: the
// long form skips the system's own reading of a name (".", "..", "/", NUL).
std::wstring systemPath(const std::string& utf8);
// Whether the system takes `name` as it stands, in the long form.
bool isLongForm(const std::wstring& name);
