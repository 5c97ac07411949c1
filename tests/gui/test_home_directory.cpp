// The run starts in the home folder the lookups give, quietly, and says so
// when none does.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "app/home_directory.h"
#include "gui/scripted_home.h"
#include "support/log_capture.h"

namespace {

// Each system's lookups in their order: the first that knows a home wins.
class HomeDirectory : public testing::TestWithParam<std::size_t> {};

TEST_P(HomeDirectory, FirstLookupThatKnowsItWins) {
  scriptHomeCase(GetParam());
  const char* expected = homeCase(GetParam()).expected;
  const char* found = findHomeDirectory(scriptedHome());
  if (expected) {
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, expected);
  } else {
    EXPECT_EQ(found, nullptr) << found;
  }
}

INSTANTIATE_TEST_SUITE_P(Lookups, HomeDirectory, testing::Range<std::size_t>(0, homeCaseCount()),
                         [](const auto& info) { return std::string(homeCase(info.param).name); });

// The GUI test main gives every test its own working directory.
TEST(ChangeToHomeDirectory, GoesThereSilentlyWithoutALogin) {
  const std::filesystem::path target = std::filesystem::current_path() / "home";
  std::filesystem::create_directory(target);
  const std::string dir = target.string();
  scriptHomeAnswer(dir.c_str());
  LogCapture log;
  changeToHomeDirectory(scriptedHome());
  EXPECT_EQ(std::filesystem::current_path(), target);
  EXPECT_TRUE(log.lines().empty());
}

TEST(ChangeToHomeDirectory, LogsTheLineAndStaysWhenNothingIsKnown) {
  const std::filesystem::path before = std::filesystem::current_path();
  scriptHomeAnswer(nullptr);
  LogCapture log;
  changeToHomeDirectory(scriptedHome());
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Could not change to home directory."});
}

TEST(ChangeToHomeDirectory, MissingDirectoryIsNotReported) {
  const std::filesystem::path before = std::filesystem::current_path();
  scriptHomeAnswer("/nonexistent/vanterra-home");
  LogCapture log;
  changeToHomeDirectory(scriptedHome());
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
