/*
 * Finds folders from environment variables first and the system's known folders second, converting
 * the wide strings to UTF-8. The home lookups must return plain pointers, so each one keeps its
 * text in a static string of its own.
 */
#include "platform/folders.h"

#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

#include "platform/wide_text.h"

namespace {

// The variable's value as UTF-8; empty when it is unset.
std::string variable(const wchar_t* name) { return narrowed(_wgetenv(name)); }

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) folder = narrowed(path);
  // The buffer is the caller's to free whether or not the call succeeded; freeing null does
  // nothing.
  CoTaskMemFree(path);
  return folder;
}

// Each lookup keeps its answer until it is asked again.
const char* kept(std::string* store, const std::string& value) {
  *store = value;
  // The pointer stays valid until the same store is assigned again, so asking for the profile
  // folder does not disturb the variable's answer.
  return store->empty() ? nullptr : store->c_str();
}

}  // namespace

const char* const NO_USER_DATA_FOLDER = "neither LOCALAPPDATA nor the system names a folder for it";

const HomeLookups& systemHomeLookups() {
  static const HomeLookups system = {
      [] {
        static std::string profile;
        return kept(&profile, variable(L"USERPROFILE"));
      },
      [] {
        static std::string profile;
        return kept(&profile, knownFolder(FOLDERID_Profile));
      },
  };
  return system;
}

const char* findHomeDirectory(const HomeLookups& lookups) {
  const char* dir = lookups.profileVariable();
  if (dir && *dir) return dir;
  dir = lookups.profileFolder();
  return dir && *dir ? dir : nullptr;
}

std::string userDataFolder() {
  const std::string data = variable(L"LOCALAPPDATA");
  return data.empty() ? knownFolder(FOLDERID_LocalAppData) : data;
}

std::string programFolder() {
  // Longer names than the system allows (32767) are not asked for.
  std::wstring path(MAX_PATH, L'\0');
  while (path.size() <= 32768) {
    // A name that does not fit is cut and the returned length equals the buffer size, so only a
    // smaller length proves it whole. The buffer then doubles, from 260 to 520 and so on.
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      const std::size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::string() : narrowed(path.substr(0, slash).c_str());
    }
    path.resize(path.size() * 2);
  }
  return std::string();
}
