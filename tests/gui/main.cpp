// In-process GUI tests: one toolkit lock for the process, a watchdog and a
// fresh home and working directory for every test.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/toolkit_lock.h"
#include "gui/gui_harness.h"
#include "support/scratch_dir.h"
#include "support/test_system.h"

namespace {
constexpr std::chrono::seconds WATCHDOG_TIME{20};

// Ends the process when a test runs longer than WATCHDOG_TIME, naming it: a
// hung dialog would otherwise hold the whole run.
class Watchdog {
 public:
  Watchdog() : thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
      changed_.notify_one();
    }
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void arm(const std::string& test) {
    std::lock_guard<std::mutex> lock(mutex_);
    test_ = test;
    deadline_ = std::chrono::steady_clock::now() + WATCHDOG_TIME;
    armed_ = true;
    changed_.notify_one();
  }
  void disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
    changed_.notify_one();
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopped_) {
      if (!armed_) {
        changed_.wait(lock);
      } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                 std::chrono::steady_clock::now() >= deadline_) {
        std::fprintf(stderr, "\nwatchdog: test hung: %s\n", test_.c_str());
        std::fflush(stderr);
        std::_Exit(3);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string test_;
  std::chrono::steady_clock::time_point deadline_;
  bool armed_ = false;
  bool stopped_ = false;
  std::thread thread_;
};

class Isolation : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& info) override {
    watchdog_.arm(std::string(info.test_suite_name()) + "." + info.name());
    startDir_ = std::filesystem::current_path();
    home_ = std::make_unique<ScratchDir>();
    setVariable(HOME_VARIABLE, home_->dir());
    // Safety copies of save-games go under the test's home, not the user's.
    setVariable(DATA_HOME_VARIABLE, home_->path(".local/share"));
    std::filesystem::current_path(home_->dir());
    gui::resetToolkitState();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    watchdog_.disarm();
    gui::resetToolkitState();
    std::filesystem::current_path(startDir_);
    home_.reset();
  }

 private:
  Watchdog watchdog_;
  std::filesystem::path startDir_;
  std::unique_ptr<ScratchDir> home_;
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  lockToolkitOnce();
  testing::UnitTest::GetInstance()->listeners().Append(new Isolation);
  return RUN_ALL_TESTS();
}
