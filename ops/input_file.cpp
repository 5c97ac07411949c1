#include "ops/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

std::string systemReason(int error) { return std::string("Reason: ") + std::strerror(error) + "."; }

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// The descriptor of a regular file, or -1 with *reason set.
int openRegular(const char* path, std::string* reason, bool* noRegularFile) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *noRegularFile = errno == ENOENT || errno == ENOTDIR;
    *reason = systemReason(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *reason = systemReason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *noRegularFile = true;
    *reason = std::string("Reason: it is ") + kindOf(st.st_mode) + ", not a regular file.";
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    *reason = systemReason(errno);
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

}  // namespace

std::FILE* openInputFile(const char* path, std::string* reason, bool* noRegularFile) {
  bool unused = false;
  const int fd = openRegular(path, reason, noRegularFile ? noRegularFile : &unused);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    *reason = systemReason(errno);
    close(fd);
  }
  return file;
}

unsigned int inputFileSize(std::FILE* file) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || st.st_size < 0) return 0;
  // Anything past INT_MAX is far larger than any cartridge either way.
  return st.st_size > INT_MAX ? INT_MAX : static_cast<unsigned int>(st.st_size);
}

bool readInputFile(std::FILE* file, unsigned int length, std::vector<unsigned char>* bytes,
                   std::string* reason) {
  bytes->resize(length);
  std::rewind(file);
  const std::size_t got = std::fread(bytes->data(), 1, length, file);
  if (got == length) return true;
  if (std::ferror(file)) {
    *reason = systemReason(errno);
  } else {
    *reason = "Reason: the file ended after " + std::to_string(got) + " of " +
              std::to_string(length) + " bytes; it changed while it was read.";
  }
  bytes->clear();
  return false;
}
