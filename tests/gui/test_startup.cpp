#include <filesystem>

#include "gui/gui_harness.h"
#include "gui/startup_fixture.h"
#include "link/packets.h"

namespace {

struct StartupCase {
  const char* name;
  bool plugged;
  unsigned char major, minor;
  std::vector<std::string> connectionLines;
  bool operational;
};

const StartupCase kStartupCases[] = {
    {"no linker", false, 0, 0, {"No USB Brindle device found!!", "Giving up.."}, false},
    {"firmware 0.12",
     true,
     0,
     12,
     {"Checking for the linker and the cart..\n", "Linker with v0.12 Firmware found",
      "Version mismatch!  Expected v0.13. Giving up.."},
     false},
    {"firmware 1.13",
     true,
     1,
     13,
     {"Checking for the linker and the cart..\n", "Linker with v1.13 Firmware found",
      "Version mismatch!  Expected v0.13. Giving up.."},
     false},
    {"firmware 0.13",
     true,
     0,
     13,
     {"Checking for the linker and the cart..\n", "Linker with v0.13 Firmware found",
      "Chip #0 info:", "  ManufID  = 0x98", "  DeviceID = 0xAB", "  FactoryProt = 0x81",
      "4mbit cart detected.", "ROM name: 'VANTERRA DEM'"},
     true},
};

TEST_F(StartupTest, LogAndButtonsForEachLinker) {
  for (const StartupCase& c : kStartupCases) {
    SCOPED_TRACE(c.name);
    if (c.plugged) plugIn(c.major, c.minor);
    start();

    std::vector<std::string> expected = banner();
    expected.insert(expected.end(), c.connectionLines.begin(), c.connectionLines.end());
    for (const std::string& line : homeDirectoryLines()) expected.push_back(line);
    EXPECT_EQ(gui::browserLines(text_browser), expected);
    EXPECT_EQ(operations_group->active() != 0, c.operational);
    EXPECT_TRUE(window->shown());

    TearDown();
  }
}

// The user sees the window, greyed, with the banner before any USB work.
TEST_F(StartupTest, WindowShownGreyedWithBannerBeforeTheFirstTransfer) {
  plugIn(0, 13);
  bool traced = false, shown = false, greyed = false;
  int linesBefore = -1;
  linker_->setTrace([&](bool, const unsigned char*, int) {
    if (traced) return;
    traced = true;
    shown = window->shown();
    greyed = !operations_group->active();
    linesBefore = text_browser->size();
  });
  start();
  linker_->setTrace(nullptr);  // the shutdown in TearDown outlives these locals
  ASSERT_TRUE(traced);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(greyed);
  EXPECT_EQ(linesBefore, 6);  // banner and "Checking for the linker..."
  EXPECT_TRUE(operations_group->active());
}

TEST_F(StartupTest, EndsInTheHomeDirectory) {
  const std::filesystem::path before = std::filesystem::current_path();
  const char* found = findHomeDirectory();
  const std::string home = found ? found : "";
  start();
  if (!home.empty()) {
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(home));
  } else {
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(gui::browserLines(text_browser).back(), "Could not change to home directory.");
  }
}

}  // namespace
