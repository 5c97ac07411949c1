// Windows' error codes as the C library's: a failed rename or sync is worded
// by what went wrong, not as one code for every failure.
#include <windows.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>
#include "platform/files.h"
#include "platform/windows_errors.h"
#include "support/scratch_dir.h"

namespace {

struct CodeCase {
  const char* name;
  unsigned long code;
  int error;
};

class SystemErrorCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SystemErrorCodes, BecomeTheCLibrarysCode) {
  EXPECT_EQ(errnoOfSystemError(GetParam().code), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemErrorCodes,
    ::testing::Values(CodeCase{"FileNotFound", ERROR_FILE_NOT_FOUND, ENOENT},
                      CodeCase{"PathNotFound", ERROR_PATH_NOT_FOUND, ENOENT},
                      CodeCase{"AccessDenied", ERROR_ACCESS_DENIED, EACCES},
                      CodeCase{"SharingViolation", ERROR_SHARING_VIOLATION, EBUSY},
                      CodeCase{"LockViolation", ERROR_LOCK_VIOLATION, EBUSY},
                      CodeCase{"DiskFull", ERROR_DISK_FULL, ENOSPC},
                      CodeCase{"HandleDiskFull", ERROR_HANDLE_DISK_FULL, ENOSPC},
                      CodeCase{"WriteProtect", ERROR_WRITE_PROTECT, EROFS},
                      CodeCase{"AlreadyExists", ERROR_ALREADY_EXISTS, EEXIST},
                      CodeCase{"FileExists", ERROR_FILE_EXISTS, EEXIST},
                      CodeCase{"Other", ERROR_GEN_FAILURE, EIO},
                      CodeCase{"Success", ERROR_SUCCESS, EIO}),
    [](const auto& info) { return std::string(info.param.name); });

// Through the real call: a rename from a name that is gone says so.
TEST(FileReplacement, FailureLeavesTheSystemsReasonInErrno) {
  ScratchDir scratch;
  writeFile(scratch.path("new"), {1});
  errno = 0;
  EXPECT_FALSE(replaceFile(scratch.path("gone"), scratch.path("target")));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_FALSE(replaceFile(scratch.path("new"), scratch.path("no-folder/target")));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
