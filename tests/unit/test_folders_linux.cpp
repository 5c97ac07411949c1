// The user's data folder on Linux, as the safety copies of saves use it:
// the XDG rules, with the home folder as the fallback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "ops/save_safety_copy.h"

namespace {

TEST(SafetyCopyName, FolderFromXdgDataHomeElseHome) {
  const char* const dataBefore = getenv("XDG_DATA_HOME");
  const std::string saved = dataBefore ? dataBefore : "";
  const char* const homeBefore = getenv("HOME");
  const std::string savedHome = homeBefore ? homeBefore : "";
  const struct {
    const char* data;  // null: unset
    const char* home;
    const char* dir;
  } cases[] = {
      {"/x/data", "/h", "/x/data/vanterra/save-backups"},
      {nullptr, "/h", "/h/.local/share/vanterra/save-backups"},
      {"relative", "/h", "/h/.local/share/vanterra/save-backups"},
      {"", "/h", "/h/.local/share/vanterra/save-backups"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    if (c.data) setenv("XDG_DATA_HOME", c.data, 1);
    else unsetenv("XDG_DATA_HOME");
    if (c.home) setenv("HOME", c.home, 1);
    else unsetenv("HOME");
    EXPECT_EQ(safetyCopyDir(), c.dir) << (c.data ? c.data : "(unset)");
  }
  setenv("XDG_DATA_HOME", saved.c_str(), 1);
  if (homeBefore) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
