/*
 * Checks how the USB connection to the linker is opened and closed, and which lines each failure
 * logs, with a fake libusb and a simulated linker in place of hardware. A test sets up a failure,
 * calls openLinker() and closeLinker(), then compares the captured log, the fake's call counters
 * and the globals devh and g_ctx. The fake's state is shared by the whole program, so the fixture
 * resets it around each test. The printed text for libusb error codes is checked separately,
 * without a connection.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "link/connection.h"
#include "link/transfers.h"
#include "link/usb_exchange.h"
#include "link/usb_link.h"
#include "sim/fake_libusb.h"
#include "sim/linker.h"
#include "sim/ram_bus.h"
#include "support/log_capture.h"
#include "support/test_system.h"

namespace {
using Lines = std::vector<std::string>;
const std::string kLinkerGone = LINKER_GONE_LINE;

// A libusb code and the log entries expected after the leading empty one.
struct ErrorCase {
  int code;
  Lines lines;
};

class LibusbErrorLines : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LibusbErrorLines, EmptyLineThenTheCodesText) {
  LogCapture log;
  print_libusb_error(GetParam().code);
  Lines expected = {""};
  expected.insert(expected.end(), GetParam().lines.begin(), GetParam().lines.end());
  EXPECT_EQ(log.lines(), expected);
}

// Entries are compared character by character, spacing and spelling included. For -99 the text is
// a single entry with a line break inside it, where the other named codes give two entries. 0, 5
// and -13, the last just past the end of the consecutive codes, all get the fallback text.
INSTANTIATE_TEST_SUITE_P(
    WholeTable, LibusbErrorLines,
    ::testing::Values(
        ErrorCase{-1, {"Error: LIBUSB_ERROR_IO", "Input/output error."}},
        ErrorCase{-2, {"Error: LIBUSB_ERROR_INVALID_PARAM", "Invalid parameter."}},
        ErrorCase{-3, {"Error: LIBUSB_ERROR_ACCESS", "Access denied (insufficient permissions)."}},
        ErrorCase{
            -4,
            {"Error: LIBUSB_ERROR_NO_DEVICE", "No such device (it may have been disconnected)."}},
        ErrorCase{-5, {"Error: LIBUSB_ERROR_NOT_FOUND", "Entity not found."}},
        ErrorCase{-6, {"Error: LIBUSB_ERROR_BUSY", "Resource busy."}},
        ErrorCase{-7, {"Error: LIBUSB_ERROR_TIMEOUT", "Operation timed out."}},
        ErrorCase{-8, {"Error: LIBUSB_ERROR_OVERFLOW", "Overflow."}},
        ErrorCase{-9, {"Error: LIBUSB_ERROR_PIPE", "Pipe error."}},
        ErrorCase{
            -10,
            {"Error:LIBUSB_ERROR_INTERRUPTED", "System call interrupted (perhaps due to signal)."}},
        ErrorCase{-11, {"Error: LIBUSB_ERROR_NO_MEM", "Insufficient memory."}},
        ErrorCase{-12,
                  {"Error: LIBUSB_ERROR_NOT_SUPPORTED",
                   "Operation not supported or unimplemented on this platform."}},
        ErrorCase{-99, {"Error: LIBUSB_ERROR_OTHER\nOther error."}},
        ErrorCase{0, {"Error: unkown error."}}, ErrorCase{5, {"Error: unkown error."}},
        ErrorCase{-13, {"Error: unkown error."}}));

class Opening : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::fakeusb::reset();
    sim::fakeusb::attach(&linker);
  }
  // Many tests have already closed the linker when this runs, so closeLinker() has to accept a
  // second call. It comes before the reset so that it still works on the state the test left in
  // the fake.
  void TearDown() override {
    closeLinker();
    sim::fakeusb::reset();
  }
  // Must stay declared before the linker, which takes it in its constructor: members are built in
  // declaration order.
  sim::RamBus bus{0x1000};
  sim::Linker linker{bus};
  LogCapture log;
};

TEST_F(Opening, LibraryThatFailsToStartLeavesNoContext) {
  // The three values are the results of starting the library, setting the configuration and
  // claiming the interface, in that order; 0 lets a step succeed.
  sim::fakeusb::setFailures({-1, 0, 0});
  EXPECT_FALSE(openLinker());
  EXPECT_EQ(log.lines(), Lines{"Failed to initialise libusb"});
  EXPECT_EQ(g_ctx, nullptr);
  // With no context created, closing must not call the library's exit, hence the count of 0.
  closeLinker();
  EXPECT_EQ(sim::fakeusb::calls().exit, 0);
}

TEST_F(Opening, ConfigurationAndInterfaceErrorsPrintTheirCode) {
  sim::fakeusb::setFailures({0, -6, 0});
  EXPECT_FALSE(openLinker());
  EXPECT_EQ(log.lines(), Lines{"libusb_set_configuration error -6"});
  closeLinker();
  EXPECT_EQ(sim::fakeusb::calls().close, 1);  // the device stays open until shutdown

  // The second half needs a fresh fake: configuration must now succeed so that opening gets as far
  // as the claim, which fails with -3.
  sim::fakeusb::reset();
  sim::fakeusb::attach(&linker);
  sim::fakeusb::setFailures({0, 0, -3});
  log.clear();
  EXPECT_FALSE(openLinker());
  EXPECT_EQ(log.lines(), Lines{"libusb_claim_interface error -3"});
}

TEST_F(Opening, ExpectedFirmwareIsReady) {
  EXPECT_TRUE(openLinker());
  EXPECT_EQ(log.lines(), (Lines{"Checking for the linker and the cart..\n",
                                "Linker with v0.13 Firmware found"}));
  closeLinker();
  // The counters are read after closing: interface release, device reset, device close and library
  // exit have each happened once, and both globals are null again.
  const sim::fakeusb::Calls& c = sim::fakeusb::calls();
  EXPECT_EQ(linker.lastLedValue(), 2);
  EXPECT_EQ(c.release, 1);
  EXPECT_EQ(c.reset, 1);
  EXPECT_EQ(c.close, 1);
  EXPECT_EQ(c.exit, 1);
  EXPECT_EQ(devh, nullptr);
  EXPECT_EQ(g_ctx, nullptr);
}

TEST_F(Opening, LedFailureAtShutdownIsLoggedAndTheRestStillRuns) {
  ASSERT_TRUE(openLinker());
  // Nothing is transferred between the unplug and the closing, so the LED command is the first to
  // meet the loss and prints the error. Device close and library exit must still follow.
  linker.unplugNow();
  log.clear();
  closeLinker();
  EXPECT_EQ(log.lines(), (Lines{"", "Error: LIBUSB_ERROR_NO_DEVICE",
                                "No such device (it may have been disconnected).", kLinkerGone}));
  EXPECT_EQ(sim::fakeusb::calls().close, 1);
  EXPECT_EQ(sim::fakeusb::calls().exit, 1);
}

// The loss was told already: the LED command is not tried and says nothing.
TEST_F(Opening, ShutdownAfterAKnownUnplugIsQuiet) {
  ASSERT_TRUE(openLinker());
  linker.unplugNow();
  // This read is what discovers the unplug. Its own lines are cleared and the bulk count is taken
  // after it, so any transfer tried during closing would show up as a difference.
  read_byte(0, 0);
  log.clear();
  const int bulk = sim::fakeusb::calls().bulk;
  closeLinker();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(sim::fakeusb::calls().bulk, bulk);
  EXPECT_EQ(sim::fakeusb::calls().close, 1);
}

TEST_F(Opening, LedCommandAnsweredWithFailure) {
  ASSERT_TRUE(openLinker());
  // Opcode 9 is the LED command that closing sends. The linker still answers, but with a failure
  // result, so a single line gives that result and nothing is said about a lost linker.
  linker.addFault({sim::FaultKind::FailResult, 9, 0, 1, 0, 0});
  log.clear();
  closeLinker();
  EXPECT_EQ(log.lines(), Lines{"build_brindle_led: result = 0x10"});
}
// A linker that is plugged in but may not be opened: the library's open by
// ID finds "nothing"; the log says what is wrong and what mends it, by the
// code the library gives for the device itself. "Access denied" means one
// thing on each system: the same case checks the running system's text.
const Lines kDriverHint = {"",
                           "The linker is there, but it has no",
                           "driver that lets programs open it:",
                           "bind WinUSB to the linker (USB ID",
                           "20a0:4178) with a driver tool such",
                           "as Zadig, then unplug the linker",
                           "and plug it in again."};

// One reason for the open to fail; an empty hint means that only the two general lines are
// expected.
struct DeniedCase {
  const char* name;
  int openFailure;
  bool plugged;
  Lines hint;
};

// Opening is a plain fixture, so the parameter interface is added beside it to give these tests
// both its setup and a case.
class DeniedOpening : public Opening, public ::testing::WithParamInterface<DeniedCase> {};

TEST_P(DeniedOpening, HintFollowsTheNotFoundLinesByTheOpenError) {
  const DeniedCase& c = GetParam();
  // SetUp() has already attached the linker, so the unplugged case has to take it away again.
  if (!c.plugged) sim::fakeusb::attach(nullptr);
  sim::fakeusb::Failures failures;
  failures.open = c.openFailure;
  sim::fakeusb::setFailures(failures);
  EXPECT_FALSE(openLinker());
  Lines expected = {"No USB Brindle device found!!", "Giving up.."};
  expected.insert(expected.end(), c.hint.begin(), c.hint.end());
  EXPECT_EQ(log.lines(), expected);
  EXPECT_EQ(devh, nullptr);
  // The library did start, so closing still has a context to exit even though no device was
  // opened.
  closeLinker();
  EXPECT_EQ(sim::fakeusb::calls().close, 0) << "nothing opened, nothing to close";
  EXPECT_EQ(sim::fakeusb::calls().exit, 1);
}

// Only the access and driver errors bring a hint. A busy device logs the same two lines as a
// missing one, so advice is not given for a cause it would not mend. The last argument names each
// test after its case, which googletest requires to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeniedOpening,
    ::testing::Values(DeniedCase{"AccessDenied", LIBUSB_ERROR_ACCESS, true, refusedLinkerLines()},
                      DeniedCase{"NoDriver", LIBUSB_ERROR_NOT_SUPPORTED, true, kDriverHint},
                      DeniedCase{"OtherOpenError", LIBUSB_ERROR_BUSY, true, {}},
                      DeniedCase{"NoLinker", 0, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
