/*
 * Opens, sizes and reads the files a user names, handing failures back as text for the caller to
 * log; the caller also closes the file.
 */
#include "ops/input_file.h"

#include <cerrno>
#include <climits>

#include "ops/file_reason.h"
#include "platform/files.h"

namespace {

const char* kindOf(FileKind kind) {
  switch (kind) {
    case FileKind::Directory: return "a directory";
    case FileKind::Fifo: return "a FIFO";
    case FileKind::Device: return "a device";
    case FileKind::Socket: return "a socket";
    default: return "a special file";
  }
}

}  // namespace

std::FILE* openInputFile(const char* path, std::string* reason, bool* noRegularFile) {
  // Starts as Regular, so a failure that leaves the kind unset counts as a system error and takes
  // its reason from errno.
  FileKind kind = FileKind::Regular;
  std::FILE* file = openRegularFile(path, &kind);
  if (file) return file;
  const bool failed = kind == FileKind::Regular || kind == FileKind::Absent;
  if (noRegularFile) *noRegularFile = !failed;
  *reason = failed ? systemReason(errno)
                   : reasonLine(std::string("it is ") + kindOf(kind) + ", not a regular file");
  return nullptr;
}

unsigned int inputFileSize(std::FILE* file) {
  unsigned long long size = 0;
  // A size that cannot be told becomes 0, the same as an empty file.
  if (!openFileSize(file, &size)) return 0;
  // Anything past INT_MAX is far larger than any cartridge either way.
  return size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
}

bool readInputFile(std::FILE* file, unsigned int length, std::vector<unsigned char>* bytes,
                   std::string* reason) {
  bytes->resize(length);
  // The caller may have read from the file already; the length counts from the start whatever the
  // position.
  std::rewind(file);
  const std::size_t got = std::fread(bytes->data(), 1, length, file);
  if (got == length) return true;
  if (std::ferror(file)) {
    *reason = systemReason(errno);
  } else {
    *reason = reasonLine("the file ended after " + std::to_string(got) + " of " +
                         std::to_string(length) + " bytes; it changed while it was read");
  }
  // A partial read is not handed on: the caller gets all the bytes or an empty vector.
  bytes->clear();
  return false;
}
