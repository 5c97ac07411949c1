// The user's data folder on Windows, as the safety copies of saves use it:
// %LOCALAPPDATA%, else the system's known folder for it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "ops/save_safety_copy.h"
#include "platform/folders.h"
#include "support/test_system.h"

namespace {

TEST(SafetyCopyName, FolderFromLocalAppDataElseTheKnownFolder) {
  const char* const before = getenv("LOCALAPPDATA");
  const std::string saved = before ? before : "";

  setVariable("LOCALAPPDATA", "C:\\x\\data");
  EXPECT_EQ(safetyCopyDir(), "C:\\x\\data\\vanterra\\save-backups");

  unsetVariable("LOCALAPPDATA");
  const std::string known = userDataFolder();
  EXPECT_FALSE(known.empty()) << "the profile's known folder";
  EXPECT_EQ(safetyCopyDir(), known + "\\vanterra\\save-backups");

  setVariable("LOCALAPPDATA", saved);
}

}  // namespace
