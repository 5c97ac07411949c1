// The unit tests run with a data folder of their own: Write Savegame keeps
// safety copies in the user's data folder, and no test may write into the
// folder of the user who runs them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class PrivateDataHome : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/vt-data-home-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::string dir_;
};

::testing::Environment* const g_dataHome =
    ::testing::AddGlobalTestEnvironment(new PrivateDataHome);

}  // namespace
