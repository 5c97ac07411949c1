#include "ops/output_file.h"

#include <cerrno>

#include "ops/file_reason.h"
#include "platform/files.h"

bool OutputFile::open(const std::string& target, std::string* reason) {
  if (openFile(target)) return true;
  *reason = systemReason(errno);
  return false;
}

bool OutputFile::openFile(const std::string& target) {
  discard();
  target_ = linkTarget(target);
  FileKind kind = FileKind::Absent;
  if (!fileKind(target_, &kind)) return false;
  if (kind != FileKind::Absent && kind != FileKind::Regular) {
    file_ = openForWriting(target_);
    return file_ != nullptr;
  }
  // A file the user may not write stays as it is, as an open for writing
  // would have left it.
  if (kind == FileKind::Regular && !mayWrite(target_)) return false;
  file_ = createTemporaryFor(target_, &temp_);
  return file_ != nullptr;
}

bool OutputFile::commit() {
  if (!file_) return false;
  // Only a file on disk can be synced; a device or pipe has had its bytes.
  bool ok = std::fflush(file_) == 0 && (temp_.empty() || syncFile(file_));
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok && !temp_.empty()) {
    ok = replaceFile(temp_, target_);
    if (ok) {
      temp_.clear();
      syncFolderOf(target_);
    }
  }
  // The caller words the failure by errno: removing the temporary file keeps it.
  const int error = errno;
  discard();
  errno = error;
  return ok;
}

void OutputFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) removeFile(temp_);
  temp_.clear();
}
