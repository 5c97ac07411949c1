#include "ops/frontend.h"

#include "link/log.h"
#include "ops/path_names.h"
#include "platform/files.h"

std::string chooseFileOrSay(Frontend& fe, const char* title, const char* pattern,
                            Frontend::FileMode mode, const char* preset) {
  const std::string path = fe.chooseFile(title, pattern, mode, preset);
  if (path.empty()) {
    printWindow("No file selected.");
    return path;
  }
  FileKind kind = FileKind::Absent;
  // Only a regular file is replaced: a device or a pipe is written to as it is.
  const bool replaces =
      mode == Frontend::FileMode::Create && fileKind(path, &kind) && kind == FileKind::Regular;
  if (replaces && !fe.mayReplace(path)) {
    printWindow("Kept the existing file '%s'. Nothing was written.", displayName(path.c_str()));
    return std::string();
  }
  return path;
}
