#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <algorithm>

#include "app/progress_window.h"
#include "app/shutdown.h"
#include "gui/gui_harness.h"
#include "gui/startup_fixture.h"
#include "link/packets.h"

namespace {

enum class CloseBy { CloseBox, Escape };

void closeMainWindow(CloseBy how) {
  if (how == CloseBy::CloseBox) {
    gui::requestClose(window);
  } else {
    gui::pressKey(window, FL_Escape);
  }
}

struct ShutdownCase {
  const char* name;
  bool plugged;
  unsigned char minor;
  CloseBy how;
  bool deviceClosed;  // LED, release, reset and close expected
};

const ShutdownCase kShutdownCases[] = {
    {"ready linker, close box", true, 13, CloseBy::CloseBox, true},
    {"ready linker, Escape", true, 13, CloseBy::Escape, true},
    {"wrong firmware", true, 12, CloseBy::CloseBox, true},
    {"no linker", false, 0, CloseBy::CloseBox, false},
};

TEST_F(StartupTest, ClosingTheMainWindowEndsTheConnection) {
  for (const ShutdownCase& c : kShutdownCases) {
    SCOPED_TRACE(c.name);
    if (c.plugged) plugIn(0, c.minor);
    start();
    closeMainWindow(c.how);

    const sim::fakeusb::Calls& calls = sim::fakeusb::calls();
    const int device = c.deviceClosed ? 1 : 0;
    if (c.plugged) {
      EXPECT_EQ(linker_->commands(OP_BLINK_LED), 1);
      EXPECT_EQ(linker_->lastLedValue(), 2);
    }
    EXPECT_EQ(calls.release, device);
    EXPECT_EQ(calls.reset, device);
    EXPECT_EQ(calls.close, device);
    // The watch for the linker's plug looks at the bus in contexts of its own.
    EXPECT_EQ(calls.exit, calls.init);
    EXPECT_EQ(calls.misuse, 0);
    EXPECT_EQ(devh, nullptr);
    EXPECT_EQ(g_ctx, nullptr);
    EXPECT_FALSE(window->shown());

    TearDown();
  }
}

int runToExit() {
  static char name[] = "vanterra";
  static char* argv[] = {name, nullptr};
  // Bounds the event loop: past its deadline every window is hidden.
  gui::Script guard;
  guard.waitFor([] { return false; }).start();
  int status = runVanterra(1, argv);
  EXPECT_FALSE(guard.timedOut());
  return status;
}

TEST_F(StartupTest, EventLoopReturnsOnceTheMainWindowIsClosed) {
  plugIn(0, 13);
  gui::Script script;
  // Activation is start-up's last step that lets events through.
  script.waitFor([] { return operations_group && operations_group->active(); }).act([] {
    gui::requestClose(window);
  });
  script.start();
  EXPECT_EQ(runToExit(), 0);
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(sim::fakeusb::calls().close, 1);
  EXPECT_EQ(linker_->lastLedValue(), 2);
}

// A close handled in start-up's first event check (before the linker is
// opened) ends the run once start-up is through: the connection opened after
// it is still closed properly, and the window does not come back.
TEST_F(StartupTest, CloseDuringStartUpEndsTheRunAfterIt) {
  plugIn(0, 13);
  gui::atNextEventRound([](void*) { gui::requestClose(window); });
  EXPECT_EQ(runToExit(), 0);
  const sim::fakeusb::Calls& calls = sim::fakeusb::calls();
  EXPECT_EQ(calls.init, 1);
  EXPECT_EQ(calls.close, 1);
  EXPECT_EQ(calls.exit, 1);
  EXPECT_EQ(calls.misuse, 0);
  EXPECT_EQ(linker_->lastLedValue(), 2);
  EXPECT_FALSE(window->shown());
  const std::vector<std::string> log = gui::browserLines(text_browser);
  EXPECT_NE(std::find(log.begin(), log.end(), "Closing when the running operation has ended."),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Linker with v0.13 Firmware found"), log.end());
}

struct Tracked : Fl_Double_Window {
  bool* deleted;
  explicit Tracked(bool* d) : Fl_Double_Window(267, 84), deleted(d) {}
  ~Tracked() override { *deleted = true; }
};

TEST_F(StartupTest, ClosingTheMainWindowDeletesALeftoverProgressWindow) {
  plugIn(0, 13);
  start();
  bool deleted = false;
  progress_window = new Tracked(&deleted);
  gui::requestClose(window);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(progress_window, nullptr);
}

TEST_F(StartupTest, ClosingAnAuxiliaryWindowOnlyHidesIt) {
  for (CloseBy how : {CloseBy::CloseBox, CloseBy::Escape}) {
    plugIn(0, 13);
    start();
    Fl_Double_Window aux(120, 80, "Aux");
    aux.end();
    aux.show();
    if (how == CloseBy::CloseBox) {
      gui::requestClose(&aux);
    } else {
      gui::pressKey(&aux, FL_Escape);
    }
    EXPECT_FALSE(aux.shown());
    EXPECT_TRUE(window->shown());
    EXPECT_EQ(linker_->commands(OP_BLINK_LED), 0);
    EXPECT_EQ(sim::fakeusb::calls().close, 0);
    EXPECT_NE(devh, nullptr);
    TearDown();
  }
  closingDown(nullptr, nullptr);  // no window: nothing happens
}

// An operation that goes on after its progress window was hidden, while the
// user closes the main window.
struct Observed {
  bool shownDuring = false;
  bool linkerOpenDuring = false;
  bool progressKeptDuring = false;
  int ledDuring = -1;
};
Observed observed;
sim::Linker* observedLinker = nullptr;

void operationOutlivingItsCancel(Fl_Button*, void*) {
  progress_window = new Fl_Double_Window(267, 84, "Erasing Cartridge");
  progress_window->end();
  Fl_Double_Window* mine = progress_window;
  gui::requestClose(window);
  observed.shownDuring = window->shown();
  observed.linkerOpenDuring = devh != nullptr;
  observed.progressKeptDuring = progress_window == mine;
  observed.ledDuring = static_cast<int>(observedLinker->commands(OP_BLINK_LED));
  delete progress_window;
  progress_window = nullptr;
}

TEST_F(StartupTest, CloseDuringAnOperationWaitsUntilItReturns) {
  plugIn(0, 13);
  start();
  observed = Observed{};
  observedLinker = linker_.get();
  getInfos_button->callback(asOperation<operationOutlivingItsCancel>);
  gui::click(getInfos_button);

  EXPECT_TRUE(observed.shownDuring);
  EXPECT_TRUE(observed.linkerOpenDuring);
  EXPECT_TRUE(observed.progressKeptDuring);
  EXPECT_EQ(observed.ledDuring, 0);
  EXPECT_EQ(gui::browserLines(text_browser).back(),
            "Closing when the running operation has ended.");
  EXPECT_FALSE(window->shown());
  EXPECT_EQ(linker_->commands(OP_BLINK_LED), 1);
  EXPECT_EQ(sim::fakeusb::calls().close, 1);
  EXPECT_EQ(devh, nullptr);
}

}  // namespace

namespace {
int secondPresses = 0;
void secondOperation(Fl_Button*, void*) { ++secondPresses; }

void operationClickingAnotherButton(Fl_Button*, void*) { gui::click(verify_button); }

// With the progress window hidden by a Cancel, the buttons take clicks again
// while the first operation still runs; the second must not start inside it.
TEST_F(StartupTest, NoSecondOperationStartsWhileOneRuns) {
  plugIn(0, 13);
  start();
  secondPresses = 0;
  verify_button->callback(asOperation<secondOperation>);
  getInfos_button->callback(asOperation<operationClickingAnotherButton>);
  gui::click(getInfos_button);
  EXPECT_EQ(secondPresses, 0);
  gui::click(verify_button);
  EXPECT_EQ(secondPresses, 1);
}
}  // namespace
