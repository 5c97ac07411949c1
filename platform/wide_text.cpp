/*
 * Converts text between UTF-8 and UTF-16 and builds the file names handed to Windows. Both
 * converters ask the system for the length first, then convert into a buffer of that size.
 * systemPath widens a name and, past the short limit, has fullName resolve it before the long-form
 * prefix goes in front.
 */
#include "platform/wide_text.h"

#include <windows.h>

#include <cwchar>

std::wstring widened(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], length);
  return wide;
}

std::string narrowed(const wchar_t* utf16) {
  if (!utf16 || !*utf16) return std::string();
  // With -1 the count includes the closing NUL: "A" gives 2, and the resize below cuts it back to
  // 1.
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16, -1, &text[0], length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
  return text;
}

namespace {

// A folder's name fails at the old limit less room for a file name in it (248).
constexpr std::size_t LONGEST_SHORT_FORM = MAX_PATH - 12 - 1;
const wchar_t LONG_FORM[] = L"\\\\?\\";
const wchar_t LONG_FORM_SHARE[] = L"\\\\?\\UNC\\";
const wchar_t SHARE[] = L"\\\\";
const wchar_t DEVICE[] = L"\\\\.\\";

bool startsWith(const std::wstring& text, const wchar_t* start) {
  return text.compare(0, std::wcslen(start), start) == 0;
}

// The absolute name, "." and ".." gone, "/" as "\"; empty when the system
// cannot tell.
std::wstring fullName(const std::wstring& name) {
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  // Returns the length without the NUL, where the first call counted it; a result not below size
  // means the name grew in between.
  const DWORD length = GetFullPathNameW(name.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return std::wstring();
  full.resize(length);
  return full;
}

}  // namespace

bool isLongForm(const std::wstring& name) { return startsWith(name, LONG_FORM); }

std::wstring systemPath(const std::string& utf8) {
  const std::wstring name = widened(utf8);
  if (name.size() <= LONGEST_SHORT_FORM || isLongForm(name) || startsWith(name, DEVICE))
    return name;
  const std::wstring full = fullName(name);
  if (full.empty()) return name;
  // The share's own two backslashes are dropped: "\\srv\dir" becomes "\\?\UNC\srv\dir".
  if (startsWith(full, SHARE)) return LONG_FORM_SHARE + full.substr(2);
  return LONG_FORM + full;
}
