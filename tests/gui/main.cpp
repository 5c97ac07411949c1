// In-process GUI tests: one toolkit lock for the process, a watchdog and a
// fresh home and working directory for every test.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "app/toolkit_lock.h"
#include "gui/gui_harness.h"
#include "support/scratch_dir.h"

namespace {
constexpr unsigned WATCHDOG_SECONDS = 20;
char currentTest[256] = "";

void onWatchdog(int) {
  const char prefix[] = "\nwatchdog: test hung: ";
  (void)!write(2, prefix, sizeof prefix - 1);
  (void)!write(2, currentTest, strlen(currentTest));
  (void)!write(2, "\n", 1);
  _exit(3);
}

class Isolation : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& info) override {
    snprintf(currentTest, sizeof currentTest, "%s.%s", info.test_suite_name(), info.name());
    alarm(WATCHDOG_SECONDS);
    startDir_ = std::filesystem::current_path();
    home_ = std::make_unique<ScratchDir>();
    setenv("HOME", home_->dir().c_str(), 1);
    // Safety copies of save-games go under the test's home, not the user's.
    unsetenv("XDG_DATA_HOME");
    std::filesystem::current_path(home_->dir());
    gui::resetToolkitState();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    alarm(0);
    gui::resetToolkitState();
    std::filesystem::current_path(startDir_);
    home_.reset();
  }

 private:
  std::filesystem::path startDir_;
  std::unique_ptr<ScratchDir> home_;
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  signal(SIGALRM, onWatchdog);
  lockToolkitOnce();
  testing::UnitTest::GetInstance()->listeners().Append(new Isolation);
  return RUN_ALL_TESTS();
}
