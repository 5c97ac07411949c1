#pragma once
// What the tests need of the system beyond the program's platform layer.
// Windows lacks some of it (FIFOs, symbolic links without a privilege,
// device files, file size limits, POSIX modes); a test, or one case of a
// table, that needs such a thing asks first and is skipped, by name, with
// the reason.
#include <cstdint>
#include <string>
#include <vector>

enum class SystemFeature {
  Fifos,
  SymbolicLinks,
  DeviceFiles,
  FileSizeLimits,
  PosixModes,
  InterruptSignals,     // Ctrl-C raised in the process as SIGINT
  WriteOnlyReadErrors,  // a read from a write-only stream fails
  HeldFiles,            // a program may keep others from a file it has open
};

// Null when the system has `feature`; else why a test of it cannot run here.
const char* lacks(SystemFeature feature);

// In a test body: the test ends as skipped, with the reason, when the system
// lacks `feature`.
#define SKIP_WITHOUT(feature) \
  if (const char* why_lacking = lacks(feature)) GTEST_SKIP() << why_lacking

// For one case of a table: true when the system has `feature`; otherwise the
// case is named on stdout as skipped, with the reason, and false.
bool caseRunsWith(SystemFeature feature, const std::string& name);

// 0 on success, as the POSIX calls; -1 where the system lacks them.
int makeFifo(const std::string& path);
int makeSymlink(const std::string& target, const std::string& path);
// A node of the device that takes every write and gives no bytes (it needs
// the rights to make one).
int makeNullDevice(const std::string& path);

// The environment, as the program reads it (on Windows its wide copy too).
void setVariable(const char* name, const std::string& value);
void unsetVariable(const char* name);
// The system's text for a path that goes on through a file ("a/file/b").
extern const char* const THROUGH_A_FILE_ERROR;
// The variables the program takes the user's home and data folders from.
extern const char* const HOME_VARIABLE;
extern const char* const DATA_HOME_VARIABLE;

// What the log says, from its blank line on, of a linker the system lists
// but refuses to open: this user lacks the rights; on Windows, another
// program has it open.
std::vector<std::string> refusedLinkerLines();

// The bits a newly created file goes without (the umask); 0 where the
// system has no such bits.
unsigned creationMask();

// The signal a write to a closed pipe raises; nothing where writes to a
// closed pipe only fail.
void raiseBrokenPipe();
// The signal a closed terminal sends; nothing where there is none.
void raiseHangUp();

// True when the tests run with the rights to write anywhere.
bool runningAsSuperuser();

// Holds a file open as another program can on Windows, sharing it with
// nobody: while it lives, the file can be neither opened nor replaced.
// ok() is false where the system has no such thing (SystemFeature::HeldFiles).
class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  ~HeldFile() { release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool ok() const { return handle_ != nullptr; }
  void release();

 private:
  void* handle_ = nullptr;
};

// Lowers the process's file size limit while it lives, with the signal that
// would end the process ignored, so that a write past it fails as on a full
// disk. ok() is false where the system has no such limit.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  std::uint64_t savedCurrent_ = 0;
  std::uint64_t savedMaximum_ = 0;
  void (*previousHandler_)(int) = nullptr;
  bool ok_ = false;
};
