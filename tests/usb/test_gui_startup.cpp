// The program's own start-up and window close through the real libusb: the
// operation buttons come alive only for the expected firmware, and closing
// the main window ends the connection on the device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/linker_watch.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "gui/gui_harness.h"
#include "link/packets.h"
#include "start_cases.h"
#include "virtual_linker_fixture.h"

namespace {

constexpr std::size_t kBannerLines = 5;

class GuiStartUp : public VirtualLinkerTest, public ::testing::WithParamInterface<StartCase> {
 protected:
  void SetUp() override {
    startDir_ = std::filesystem::current_path();  // start-up changes to home
    gui::resetToolkitState();
  }
  void TearDown() override {
    stopWatchingLinker();
    closeLinker();
    setLogSink(nullptr);
    destroyMainWindow();
    gui::resetToolkitState();
    VirtualLinkerTest::TearDown();
    std::filesystem::current_path(startDir_);
  }
  std::filesystem::path startDir_;
};

TEST_P(GuiStartUp, ButtonsLiveOnlyForTheExpectedFirmwareAndCloseEndsTheConnection) {
  const StartCase& c = GetParam();
  prepareLinker(linker_, c);
  plugIn(c.plugged);
  static char name[] = "vanterra";
  static char* argv[] = {name, nullptr};
  startVanterra(1, argv);

  // What follows the connection lines (cartridge report, home directory) is
  // not this test's business.
  const Lines shown = gui::browserLines(text_browser);
  ASSERT_GE(shown.size(), kBannerLines + c.log.size());
  EXPECT_EQ(Lines(shown.begin() + kBannerLines, shown.begin() + kBannerLines + c.log.size()),
            c.log);
  EXPECT_EQ(operations_group->active() != 0, c.ready);
  EXPECT_EQ(loadROMs_button->active_r() != 0, c.ready);

  gui::requestClose(window);
  EXPECT_FALSE(window->shown());
  EXPECT_EQ(devh, nullptr);
  EXPECT_EQ(g_ctx, nullptr);
  const sim::UsbIoctlCounts closed = usb_->counts();
  if (!c.plugged) {
    EXPECT_EQ(closed.total(), 0);
    return;
  }
  EXPECT_EQ(linker_.lastLedValue(), 2);
  EXPECT_EQ(closed.release, 1);
  EXPECT_EQ(closed.reset, 1);
}

INSTANTIATE_TEST_SUITE_P(VirtualUsb, GuiStartUp, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
