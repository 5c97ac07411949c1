#include <filesystem>

#include "app/shutdown.h"
#include "gui/gui_harness.h"
#include "gui/startup_fixture.h"
#include "link/packets.h"
#include "platform/system.h"

namespace {

// What the log adds to the specified lines when no linker is found.
std::string checksLine() { return std::string("Check the cable and ") + usbAccessNeeds() + "."; }

struct StartupCase {
  const char* name;
  bool plugged;
  unsigned char major, minor;
  std::vector<std::string> connectionLines;
  bool operational;
};

const StartupCase kStartupCases[] = {
    {"no linker",
     false,
     0,
     0,
     {"No USB Brindle device found!!", "Giving up..", checksLine(),
      "Waiting for the linker to be plugged in..."},
     false},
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

namespace {

const std::vector<std::string>& readyLines() { return kStartupCases[3].connectionLines; }

// The log's lines added since `mark`, which then moves past them.
std::vector<std::string> linesSince(size_t* mark) {
  const std::vector<std::string> all = gui::browserLines(text_browser);
  const std::vector<std::string> added(all.begin() + static_cast<long>(*mark), all.end());
  *mark = all.size();
  return added;
}

struct PlugCase {
  const char* name;
  bool hotplug;  // the library tells of arrivals and departures; else a look at the bus
};
const PlugCase kPlugCases[] = {{"hot-plug events", true}, {"a look at the bus", false}};

// The watch of the linker's plug, tested both ways it learns of the bus:
// `body` runs once for each, from nothing.
class PlugTest : public StartupTest {
 protected:
  template <typename Body>
  void eachWayOfWatching(Body body) {
    for (const PlugCase& c : kPlugCases) {
      SCOPED_TRACE(c.name);
      sim::fakeusb::setHotplug(c.hotplug);
      body();
      TearDown();
      SetUp();
    }
  }
};

}  // namespace

// Plugged in after start-up: the start-up lines and live buttons; pulled out:
// grey buttons and one line; plugged in again: live again.
TEST_F(PlugTest, LinkerFollowedAcrossPlugAndUnplug) {
  const std::vector<std::string> unplugged = {"Linker unplugged. Waiting for it.."};
  eachWayOfWatching([&] {
    start();
    size_t mark = text_browser->size();
    checkLinkerPlug();
    EXPECT_EQ(linesSince(&mark), std::vector<std::string>{});
    EXPECT_FALSE(operations_group->active());

    plugIn(0, 13);
    checkLinkerPlug();
    EXPECT_EQ(linesSince(&mark), readyLines());
    EXPECT_TRUE(operations_group->active());
    checkLinkerPlug();
    EXPECT_EQ(linesSince(&mark), std::vector<std::string>{});

    linker_->unplugNow();
    checkLinkerPlug();
    EXPECT_EQ(linesSince(&mark), unplugged);
    EXPECT_FALSE(operations_group->active());
    checkLinkerPlug();
    EXPECT_EQ(linesSince(&mark), std::vector<std::string>{});

    plugIn(0, 13);
    checkLinkerPlug();
    EXPECT_EQ(linesSince(&mark), readyLines());
    EXPECT_TRUE(operations_group->active());
  });
}

// The checks run from the event loop by themselves.
TEST_F(PlugTest, LinkerPluggedInLaterSeenFromTheEventLoop) {
  eachWayOfWatching([&] {
    start();
    plugIn(0, 13);
    gui::Script script(5.0);
    script.waitFor([] { return operations_group->active() != 0; });
    script.runToEnd();
    EXPECT_FALSE(script.timedOut());
  });
}

// A linker that is there but cannot be used is reported once, not at every
// check; an operation under way keeps the linker from the checks.
TEST_F(PlugTest, LinkerThatCannotBeUsedReportedOnce) {
  eachWayOfWatching([&] {
    start();
    size_t mark = text_browser->size();
    plugIn(0, 12);
    {
      OperationScope running;
      checkLinkerPlug();
      EXPECT_EQ(linesSince(&mark), std::vector<std::string>{});
    }
    checkLinkerPlug();
    checkLinkerPlug();
    EXPECT_EQ(linesSince(&mark), kStartupCases[1].connectionLines);
    EXPECT_FALSE(operations_group->active());
  });
}

// Denied access: the hint at start-up, and no repeat while the linker stays.
TEST_F(PlugTest, DeniedLinkerNotReopenedAtEveryCheck) {
  eachWayOfWatching([&] {
    sim::fakeusb::Failures failures;
    failures.open = LIBUSB_ERROR_ACCESS;
    sim::fakeusb::setFailures(failures);
    plugIn(0, 13);
    start();
    size_t mark = text_browser->size();
    checkLinkerPlug();
    checkLinkerPlug();
    EXPECT_EQ(linesSince(&mark), std::vector<std::string>{});
  });
}
