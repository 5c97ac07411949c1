#pragma once
// The whole program started against an emulated cartridge, its buttons
// pressed by a test with a script answering the dialogs inside the
// operation's own loops.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/input_window.h"
#include "app/progress_window.h"
#include "gui/gui_harness.h"
#include "gui/startup_fixture.h"

class OperationTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    // Start-up may move to the login's home directory: files go here instead.
    dir_ = std::filesystem::current_path();
  }
  void TearDown() override {
    destroyProgressWindow();
    StartupTest::TearDown();
  }

  // Starts the program with `preset` in a linker of the right firmware.
  void startWith(const std::string& preset, const sim::PresetOptions& options = {}) {
    plugIn(0, 13, preset, options);
    start();
    ASSERT_TRUE(operations_group->active());
    mark_ = text_browser->size();
  }

  // Log lines since start-up, or since the latest forgetLog().
  std::vector<std::string> newLines() const {
    std::vector<std::string> all = gui::browserLines(text_browser);
    return std::vector<std::string>(all.begin() + std::min<size_t>(mark_, all.size()), all.end());
  }
  void forgetLog() { mark_ = text_browser->size(); }
  bool logged(const std::string& line) const {
    const std::vector<std::string> lines = newLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool loggedStartingWith(const std::string& prefix) const {
    for (const std::string& line : newLines())
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }

  // Each command takes a millisecond in the linker, so that an operation
  // lasts long enough for the script to see its window and press Cancel
  // while it runs.
  void slowLink() {
    linker_->setTrace([](bool toLinker, const unsigned char*, int) {
      if (toLinker) usleep(1000);
    });
  }

  // Presses `button` with `script` acting inside the operation.
  static void press(Fl_Widget* button, gui::Script& script) {
    script.start();
    gui::click(button);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut());
    EXPECT_EQ(progress_window, nullptr) << "the operation leaves no progress window";
    EXPECT_EQ(input_window, nullptr);
  }

  // `name` (UTF-8) in the starting folder, as a UTF-8 path.
  std::string path(const std::string& name) const {
    return (dir_ / std::filesystem::u8path(name)).u8string();
  }

  std::filesystem::path dir_;
  int mark_ = 0;
};

// The progress window is up with this title.
// The title alone, or followed by the rate and time left once measured.
inline bool progressShownWithTitle(const std::string& title) {
  if (!progress_window || !progress_window->shown() || !progress_window->label()) return false;
  const std::string shown = progress_window->label();
  return shown == title || shown.rfind(title + " \xE2\x80\x94 ", 0) == 0;
}
