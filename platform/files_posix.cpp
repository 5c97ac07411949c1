/*
 * Wraps the POSIX file calls behind the shared interface, opening descriptors close-on-exec so
 * that a program started later does not inherit them. Where an open might meet a pipe it is made
 * non-blocking, and blockingStream restores ordinary blocking before stdio takes over. To replace
 * a file, a caller makes a temporary one, writes and flushes it, then calls syncFile, replaceFile
 * and syncFolderOf in that order.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Special;
}

bool isAbsence(int error) { return error == ENOENT || error == ENOTDIR; }

// Closes `fd` keeping the errno of what failed before.
void closeKeepingErrno(int fd) {
  const int error = errno;
  close(fd);
  errno = error;
}

// The stream for an open descriptor, once it blocks again.
std::FILE* blockingStream(int fd, const char* mode) {
  // Clears O_NONBLOCK alone and keeps the other status flags. The stream owns the descriptor from
  // here on; when there is no stream the descriptor is closed, so the caller has nothing to clean
  // up either way.
  const int flags = fcntl(fd, F_GETFL);
  std::FILE* file = nullptr;
  if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) file = fdopen(fd, mode);
  if (!file) closeKeepingErrno(fd);
  return file;
}

// The mode a new file gets from fopen: 0666 less the umask (read by setting
// it, which is safe here: the program runs its operations on one thread).
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  // With a umask of 022 this gives 0644.
  return 0666 & ~mask;
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", the current folder.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::FILE* openRegularFile(const char* path, FileKind* kind) {
  *kind = FileKind::Regular;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (isAbsence(errno)) *kind = FileKind::Absent;
    return nullptr;
  }
  struct stat st;
  // Asks the open descriptor and not the path, so the file tested is the one that will be read
  // even if the name is replaced in between.
  if (fstat(fd, &st) != 0) {
    closeKeepingErrno(fd);
    return nullptr;
  }
  *kind = kindOf(st.st_mode);
  if (*kind != FileKind::Regular) {
    close(fd);
    return nullptr;
  }
  return blockingStream(fd, "rb");
}

bool openFileSize(std::FILE* file, unsigned long long* size) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || st.st_size < 0) return false;
  *size = static_cast<unsigned long long>(st.st_size);
  return true;
}

bool fileKind(const std::string& path, FileKind* kind) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    *kind = kindOf(st.st_mode);
    return true;
  }
  if (errno != ENOENT) return false;
  *kind = FileKind::Absent;
  return true;
}

std::string linkTarget(const std::string& path) {
  char real[PATH_MAX];
  struct stat st;
  // realpath fails on a dangling link, which then comes back as its own path.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(path.c_str(), real))
    return real;
  return path;
}

bool mayWrite(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

std::FILE* createTemporaryFor(const std::string& target, std::string* tempPath) {
  struct stat st;
  const mode_t mode =
      stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : newFileMode();
  // Staying in the target's folder keeps the later rename within one file system, which rename
  // cannot cross. mkostemp writes the chosen letters over the X's in place.
  std::string name = target + ".tmp-XXXXXX";
  const int fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd < 0) return nullptr;
  // mkostemp creates the file with mode 0600; fchmod sets the wanted bits exactly, since the umask
  // does not apply to it.
  std::FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    closeKeepingErrno(fd);
    removeFile(name);
    return nullptr;
  }
  *tempPath = name;
  return file;
}

std::FILE* openForWriting(const std::string& path) {
  // Without a reader a pipe fails here at once instead of blocking the open.
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  return fd < 0 ? nullptr : blockingStream(fd, "wb");
}

std::FILE* createNewFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (!file) closeKeepingErrno(fd);
  return file;
}

// fsync sees only what has reached the kernel, so the caller must fflush first.
bool syncFile(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool replaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void syncFolderOf(const std::string& path) {
  const int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void removeFile(const std::string& path) { unlink(path.c_str()); }

bool pathCertainlyAbsent(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool makePrivateFolders(const std::string& path, std::string* failed) {
  // Cuts the path at each slash and at its end: "/a/b" tries "/a", then "/a/b". Starting at 1
  // skips the root's own slash.
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    const std::string part = path.substr(0, end);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *failed = part;
      return false;
    }
  }
  return true;
}

bool changeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }
