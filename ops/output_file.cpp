#include "ops/output_file.h"

#include <cerrno>

#include "link/log.h"
#include "ops/file_reason.h"
#include "ops/path_names.h"
#include "platform/files.h"

bool OutputFile::open(const std::string& target, std::string* reason) {
  if (openFile(target)) return true;
  *reason = systemReason(errno);
  return false;
}

bool OutputFile::openFile(const std::string& target) {
  discard();
  named_ = target;
  replaced_ = false;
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

bool OutputFile::commit(std::string* reason) {
  if (!file_) return false;
  // Only a file on disk can be synced; a device or pipe has had its bytes.
  bool ok = std::fflush(file_) == 0 && (temp_.empty() || syncFile(file_));
  // The first failure's code: the steps after it may set another.
  int error = ok ? 0 : errno;
  ok = std::fclose(file_) == 0 && ok;
  if (!ok && error == 0) error = errno;
  file_ = nullptr;
  if (ok && !temp_.empty()) {
    FileKind kind = FileKind::Absent;
    const bool older = fileKind(target_, &kind) && kind == FileKind::Regular;
    ok = replaceFile(temp_, target_);
    if (ok) {
      replaced_ = older;
      temp_.clear();
      syncFolderOf(target_);
    } else {
      error = errno;
    }
  }
  discard();
  // Callers that word the failure by errno find the failed step's.
  errno = error;
  if (!ok && reason) *reason = systemReason(error);
  return ok;
}

void OutputFile::sayIfReplaced() const {
  if (replaced_) printWindow("Replaced the older file '%s'.", displayName(named_.c_str()));
}

void OutputFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) removeFile(temp_);
  temp_.clear();
}
