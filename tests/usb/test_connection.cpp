// Opening and closing the connection through the real libusb: every start-up
// outcome with its exact log, and what reaches the device at shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/packets.h"
#include "link/usb_exchange.h"
#include "start_cases.h"
#include "virtual_linker_fixture.h"

namespace {

// WithParamInterface adds GetParam() without bringing in a second ::testing::Test base beside the
// fixture's.
class StartUp : public VirtualLinkerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, LogsTheOutcomeAndShutsDownInOrder) {
  const StartCase& c = GetParam();
  prepareLinker(linker_, c);
  plugIn(c.plugged);

  EXPECT_EQ(openLinker(), c.ready);
  EXPECT_EQ(log_.lines(), c.log);
  // The context exists even when no device was found. The handle follows plugged, not ready: after
  // a version mismatch it is still open, so closeLinker has a device to release.
  EXPECT_NE(g_ctx, nullptr);
  EXPECT_EQ(devh != nullptr, c.plugged);

  // Taken before the shutdown, so that a release or reset made while opening would show up here
  // and not pass for one made by closeLinker.
  const sim::UsbIoctlCounts opened = usb_->counts();
  closeLinker();
  EXPECT_EQ(log_.lines(), c.log) << "shutdown logged something";
  EXPECT_EQ(g_ctx, nullptr);
  EXPECT_EQ(devh, nullptr);

  const sim::UsbIoctlCounts closed = usb_->counts();
  if (!c.plugged) {
    EXPECT_EQ(closed.total(), 0) << "only the context may be ended";
    return;
  }
  EXPECT_EQ(opened.setConfiguration, 1);
  EXPECT_EQ(opened.claim, 1);
  EXPECT_EQ(opened.release + opened.reset, 0);
  EXPECT_EQ(linker_.commands(OP_BLINK_LED), 1);
  EXPECT_EQ(linker_.lastLedValue(), 2);
  EXPECT_EQ(closed.release, 1);
  EXPECT_EQ(closed.reset, 1);
  // libusb_reset_device claims again the interfaces still held at the reset. The count runs on
  // from opening, so 1 means that the release came first.
  EXPECT_EQ(closed.claim, 1) << "reset must not find the interface still claimed";
  EXPECT_EQ(closed.other, 0);
}

INSTANTIATE_TEST_SUITE_P(VirtualUsb, StartUp, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VirtualLinkerTest, ShutdownAfterUnplugLogsTheLedFailureAndStillCloses) {
  openReady();
  {
    // The inner block ends the lock before closeLinker talks to the device.
    auto lock = usb_->lockLinker();
    linker_.unplugNow();
  }
  closeLinker();
  EXPECT_EQ(log_.lines(),
            (Lines{"", "Error: LIBUSB_ERROR_NO_DEVICE",
                   "No such device (it may have been disconnected).", LINKER_GONE_LINE}));
  const sim::UsbIoctlCounts c = usb_->counts();
  // libusb_reset_device repeats the release that failed, hence "at least".
  EXPECT_GE(c.release, 1);
  EXPECT_EQ(c.reset, 1);
  EXPECT_EQ(devh, nullptr);
  EXPECT_EQ(g_ctx, nullptr);
}

}  // namespace
