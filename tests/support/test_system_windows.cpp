/*
 * Tells the tests what Windows can do and stands in for what it cannot. lacks() returns a reason
 * for a missing feature and nullptr for a present one, while the helpers for missing features do
 * nothing or return -1. Environment changes go to the wide environment, and HeldFile keeps a real
 * file handle open until release().
 */
#include <stdlib.h>
#include <windows.h>

#include "platform/wide_text.h"
#include "support/test_system.h"

const char* lacks(SystemFeature feature) {
  switch (feature) {
    case SystemFeature::Fifos: return "Windows has no FIFOs in its file system";
    case SystemFeature::SymbolicLinks:
      return "Windows makes symbolic links only with a privilege users lack";
    case SystemFeature::DeviceFiles: return "Windows has no device files in its file system";
    case SystemFeature::FileSizeLimits:
      return "Windows has no file size limit to stand in for a full disk";
    case SystemFeature::PosixModes: return "Windows has no POSIX permission bits";
    case SystemFeature::InterruptSignals:
      return "Windows gives Ctrl-C to a console program as a console event, not a signal";
    case SystemFeature::WriteOnlyReadErrors:
      return "Windows' C library reads a write-only stream as an empty one, without an error";
    case SystemFeature::HeldFiles: return nullptr;
  }
  // Reached only by a value outside the cases above, which then counts as missing.
  return "not on Windows";
}

int makeFifo(const std::string&) { return -1; }
int makeSymlink(const std::string&, const std::string&) { return -1; }
int makeNullDevice(const std::string&) { return -1; }

// The C runtime keeps a narrow and a wide environment; the program reads
// the wide one.
void setVariable(const char* name, const std::string& value) {
  _wputenv_s(widened(name).c_str(), widened(value).c_str());
}
void unsetVariable(const char* name) { _wputenv_s(widened(name).c_str(), L""); }
// Windows finds no such path, as it would for a missing folder.
const char* const THROUGH_A_FILE_ERROR = "No such file or directory";
const char* const HOME_VARIABLE = "USERPROFILE";
const char* const DATA_HOME_VARIABLE = "LOCALAPPDATA";

std::vector<std::string> refusedLinkerLines() {
  return {"",
          "The linker is there, but another",
          "program has it open: close that one",
          "(the GUI or another vanterra-cli),",
          "then unplug the linker and plug it",
          "in again."};
}

unsigned creationMask() { return 0; }

void raiseBrokenPipe() {}

void raiseHangUp() {}

bool runningAsSuperuser() { return false; }

FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() {}

HeldFile::HeldFile(const std::string& path) {
  // A share mode of 0 makes other attempts to open the file fail while this handle is open.
  // OPEN_EXISTING never creates the file, so it must be there already.
  const HANDLE handle = CreateFileW(widened(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null; leaving it out lets
  // release() decide by a null test alone.
  if (handle != INVALID_HANDLE_VALUE) handle_ = handle;
}

void HeldFile::release() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  // Forgetting the handle makes a second release() do nothing instead of closing it twice.
  handle_ = nullptr;
}
