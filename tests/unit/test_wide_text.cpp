// File names as the system's -W calls get them: a name too long for the old
// limit of 260 characters goes in the long form, absolute, so that it works
// whatever the system's settings; a shorter one goes as it is.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>
#include "platform/wide_text.h"

namespace {

std::wstring currentFolder() {
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), &folder[0]));
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

struct NameCase {
  const char* what;
  std::string name;
  std::wstring expected;
};

TEST(SystemPath, LongNamesGoInTheLongForm) {
  const std::string a(150, 'a'), b(140, 'b');
  const std::wstring wa(150, L'a'), wb(140, L'b');
  // 247 characters work in the short form even as a folder's name; 248 do not.
  const std::string longestShort = "C:\\" + std::string(244, 'x');
  const std::string shortestLong = "C:\\" + std::string(245, 'x');
  const NameCase kCases[] = {
      {"short", "C:\\games\\game.ngp", L"C:\\games\\game.ngp"},
      {"short relative", "game.ngp", L"game.ngp"},
      {"device", "NUL", L"NUL"},
      {"longest short", longestShort, std::wstring(longestShort.begin(), longestShort.end())},
      {"shortest long", shortestLong,
       L"\\\\?\\" + std::wstring(shortestLong.begin(), shortestLong.end())},
      {"300 characters", "C:\\" + a + "\\" + b + "\\game.ngp",
       L"\\\\?\\C:\\" + wa + L"\\" + wb + L"\\game.ngp"},
      {"slashes and dots", "C:/" + a + "/./x/../" + b + "/game.ngp",
       L"\\\\?\\C:\\" + wa + L"\\" + wb + L"\\game.ngp"},
      {"relative", a + "\\" + b + "\\game.ngp",
       L"\\\\?\\" + currentFolder() + wa + L"\\" + wb + L"\\game.ngp"},
      {"share", "\\\\server\\share\\" + a + "\\" + b,
       L"\\\\?\\UNC\\server\\share\\" + wa + L"\\" + wb},
      {"long form already", "\\\\?\\C:\\" + a + "\\" + b, L"\\\\?\\C:\\" + wa + L"\\" + wb},
      {"outside ASCII", "C:\\" + a + "\\" + b + "\\spiel \xC3\xA9.ngp",
       L"\\\\?\\C:\\" + wa + L"\\" + wb + L"\\spiel \u00E9.ngp"},
  };
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(systemPath(c.name), c.expected);
  }
}

}  // namespace
