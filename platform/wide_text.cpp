#include "platform/wide_text.h"

#include <windows.h>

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
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16, -1, &text[0], length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
  return text;
}
