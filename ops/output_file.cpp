#include "ops/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// A link is followed, so that its target is replaced and the link kept.
std::string resolved(const std::string& path) {
  char real[PATH_MAX];
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(path.c_str(), real))
    return real;
  return path;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode a new file gets from fopen: 0666 less the umask (read by setting
// it, which is safe here: the program runs its operations on one thread).
unsigned int newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void syncDirectory(const std::string& path) {
  const int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool OutputFile::open(const std::string& target) {
  discard();
  target_ = resolved(target);
  struct stat st;
  if (stat(target_.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    return openTemporary(target_, newFileMode());
  }
  if (!S_ISREG(st.st_mode)) return openDirect(target_);
  // A file the user may not write stays as it is, as an open for writing
  // would have left it.
  if (access(target_.c_str(), W_OK) != 0) return false;
  return openTemporary(target_, st.st_mode & 07777);
}

bool OutputFile::openTemporary(const std::string& target, unsigned int mode) {
  std::string name = target + ".tmp-XXXXXX";
  const int fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd < 0) return false;
  temp_ = name;
  if (fchmod(fd, static_cast<mode_t>(mode)) == 0 && (file_ = fdopen(fd, "wb"))) return true;
  close(fd);
  discard();
  return false;
}

bool OutputFile::openDirect(const std::string& target) {
  // Without a reader a pipe fails here at once instead of blocking the open.
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && (file_ = fdopen(fd, "wb")))
    return true;
  close(fd);
  return false;
}

bool OutputFile::commit() {
  if (!file_) return false;
  // Only a file on disk can be synced; a device or pipe has had its bytes.
  bool ok = std::fflush(file_) == 0 && (temp_.empty() || fsync(fileno(file_)) == 0);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok && !temp_.empty()) {
    ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (ok) {
      temp_.clear();
      syncDirectory(target_);
    }
  }
  discard();
  return ok;
}

void OutputFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}
