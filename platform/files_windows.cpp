#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include "platform/system.h"
#include "platform/wide_text.h"
#include "platform/windows_errors.h"

namespace {

constexpr int NEW_FILE = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;
// Names tried for a temporary file before giving up.
constexpr int TEMPORARY_TRIES = 100;

FileKind kindOf(unsigned short mode) {
  switch (mode & _S_IFMT) {
    case _S_IFREG: return FileKind::Regular;
    case _S_IFDIR: return FileKind::Directory;
    case _S_IFIFO: return FileKind::Fifo;
    case _S_IFCHR: return FileKind::Device;
    default: return FileKind::Special;
  }
}

bool isFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The stream for an open descriptor; closes it, keeping errno, when none.
std::FILE* streamOf(int fd, const char* mode) {
  std::FILE* file = _fdopen(fd, mode);
  if (!file) {
    const int error = errno;
    _close(fd);
    errno = error;
  }
  return file;
}

// A name for a temporary file: six random letters or digits.
std::string randomSuffix() {
  static const char CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += CHARS[systemRandom() % (sizeof CHARS - 1)];
  return suffix;
}

// The kind of a file named in the long form, which older C libraries' stat
// refuses (they take its "?" for a wildcard); such a name is never a device.
bool kindByAttributes(const std::wstring& name, FileKind* kind) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    *kind = attributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Directory : FileKind::Regular;
    return true;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    errno = errnoOfSystemError(error);
    return false;
  }
  *kind = FileKind::Absent;
  return true;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// False, with the latest system call's error in errno.
bool failedWithSystemError() {
  errno = errnoOfSystemError(GetLastError());
  return false;
}

// Whether another program has the file open. An open that shares nothing is
// refused then; asking for the right to delete reads and changes nothing.
bool heldByAnother(const std::wstring& name) {
  const HANDLE handle = CreateFileW(name.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// The C library words a file another program holds as a denied access; the
// system's own code, which it keeps, tells the two apart.
void keepSharingViolation() {
  if (errno == EACCES && errnoOfSystemError(_doserrno) == EBUSY) errno = EBUSY;
}

}  // namespace

std::FILE* openRegularFile(const char* path, FileKind* kind) {
  *kind = FileKind::Regular;
  const std::wstring name = systemPath(path);
  // Opening never waits here: a pipe with no server fails at once.
  const int fd = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    keepSharingViolation();
    const int error = errno;
    // A folder is refused by the open itself, as "access denied".
    if (isFolder(name)) *kind = FileKind::Directory;
    else if (error == ENOENT || error == ENOTDIR) *kind = FileKind::Absent;
    errno = error;
    return nullptr;
  }
  struct _stat64 st;
  if (_fstat64(fd, &st) != 0) {
    const int error = errno;
    _close(fd);
    errno = error;
    return nullptr;
  }
  *kind = kindOf(st.st_mode);
  if (*kind != FileKind::Regular) {
    _close(fd);
    return nullptr;
  }
  return streamOf(fd, "rb");
}

bool openFileSize(std::FILE* file, unsigned long long* size) {
  struct _stat64 st;
  if (_fstat64(_fileno(file), &st) != 0 || st.st_size < 0) return false;
  *size = static_cast<unsigned long long>(st.st_size);
  return true;
}

bool fileKind(const std::string& path, FileKind* kind) {
  const std::wstring name = systemPath(path);
  if (isLongForm(name)) return kindByAttributes(name, kind);
  struct _stat64 st;
  if (_wstat64(name.c_str(), &st) == 0) {
    *kind = kindOf(st.st_mode);
    return true;
  }
  if (errno != ENOENT) return false;
  *kind = FileKind::Absent;
  return true;
}

// Links are rare on Windows and need rights to make; a name is taken as it is.
std::string linkTarget(const std::string& path) { return path; }

// A file another program holds cannot be replaced: found out here, before
// anything is written for it.
bool mayWrite(const std::string& path) {
  const std::wstring name = systemPath(path);
  if (_waccess(name.c_str(), 2) != 0) return false;
  if (!heldByAnother(name)) return true;
  errno = EBUSY;
  return false;
}

// The new file gets the permissions of its folder, as a file written in
// place would.
std::FILE* createTemporaryFor(const std::string& target, std::string* tempPath) {
  for (int attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
    const std::string name = target + ".tmp-" + randomSuffix();
    const int fd = _wopen(systemPath(name).c_str(), NEW_FILE, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return nullptr;
    std::FILE* file = streamOf(fd, "wb");
    if (!file) {
      removeFile(name);
      return nullptr;
    }
    *tempPath = name;
    return file;
  }
  return nullptr;
}

std::FILE* openForWriting(const std::string& path) {
  return _wfopen(systemPath(path).c_str(), L"wb");
}

// A new file in the user's own folders is the user's alone by the folder's
// permissions.
std::FILE* createNewFile(const std::string& path) {
  const int fd = _wopen(systemPath(path).c_str(), NEW_FILE, _S_IREAD | _S_IWRITE);
  return fd < 0 ? nullptr : streamOf(fd, "wb");
}

bool syncFile(std::FILE* file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return false;  // errno EBADF, set by the C library
  if (FlushFileBuffers(handle)) return true;
  return failedWithSystemError();
}

// Write-through: the call returns once the new name is on the disk. A file
// another program holds open is refused as a denied access.
bool replaceFile(const std::string& from, const std::string& to) {
  const std::wstring target = systemPath(to);
  if (MoveFileExW(systemPath(from).c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  const DWORD error = GetLastError();
  errno = error == ERROR_ACCESS_DENIED && heldByAnother(target) ? EBUSY : errnoOfSystemError(error);
  return false;
}

void syncFolderOf(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !isSeparator(path[end - 1])) --end;
  const std::string folder = end == 0 ? "." : path.substr(0, end);
  // Only a folder opened for writing can be flushed; where that is refused
  // the file's own flush has to do.
  const HANDLE handle = CreateFileW(systemPath(folder).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  FlushFileBuffers(handle);
  CloseHandle(handle);
}

void removeFile(const std::string& path) { _wunlink(systemPath(path).c_str()); }

bool pathCertainlyAbsent(const std::string& path) {
  if (GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A folder made in the user's own folders is the user's alone by their
// permissions. A drive ("C:") or share is never made, only gone through.
bool makePrivateFolders(const std::string& path, std::string* failed) {
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && !isSeparator(path[end])) continue;
    const std::string part = path.substr(0, end);
    const std::wstring name = systemPath(part);
    if (isFolder(name) || (part.size() == 2 && part[1] == ':')) continue;
    if (_wmkdir(name.c_str()) != 0 && errno != EEXIST) {
      *failed = part;
      return false;
    }
  }
  return true;
}

bool changeDirectory(const std::string& path) { return _wchdir(systemPath(path).c_str()) == 0; }
