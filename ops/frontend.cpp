#include "ops/frontend.h"

#include "link/log.h"

std::string chooseFileOrSay(Frontend& fe, const char* title, const char* pattern,
                            Frontend::FileMode mode, const char* preset) {
  const std::string path = fe.chooseFile(title, pattern, mode, preset);
  if (path.empty()) printWindow("No file selected.");
  return path;
}
