#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <gtest/gtest.h>

#include <chrono>

#include "app/gui_frontend.h"
#include "app/progress_window.h"
#include "app/shutdown.h"
#include "gui/gui_harness.h"

namespace {

class ProgressWindowTest : public testing::Test {
 protected:
  void SetUp() override { Fl::atclose = closingDown; }
  void TearDown() override { destroyProgressWindow(); }
};

TEST_F(ProgressWindowTest, LayoutAndBar) {
  EXPECT_EQ(makeProgressWindow("Backing up a ROM"), 0);
  ASSERT_NE(progress_window, nullptr);
  EXPECT_STREQ(progress_window->label(), "Backing up a ROM");
  EXPECT_EQ(progress_window->w(), 267);
  EXPECT_EQ(progress_window->h(), 84);
  EXPECT_TRUE(progress_window->modal());
  EXPECT_TRUE(progress_window->shown());
  ASSERT_EQ(progress_window->children(), 3);

  const Fl_Widget* frame = progress_window->child(0);
  EXPECT_NE(dynamic_cast<const Fl_Box*>(frame), nullptr);
  EXPECT_EQ(frame->box(), FL_GTK_THIN_DOWN_BOX);
  EXPECT_EQ(frame->x(), 5);
  EXPECT_EQ(frame->y(), 5);
  EXPECT_EQ(frame->w(), 255);
  EXPECT_EQ(frame->h(), 75);
  EXPECT_EQ(frame->label(), nullptr);

  EXPECT_EQ(progress_window->child(1), progress_bar);
  EXPECT_EQ(progress_bar->x(), 25);
  EXPECT_EQ(progress_bar->y(), 14);
  EXPECT_EQ(progress_bar->w(), 220);
  EXPECT_EQ(progress_bar->h(), 25);
  EXPECT_EQ(progress_bar->selection_color(), 218u);
  EXPECT_STREQ(progress_bar->label(), "Processing..");
  EXPECT_EQ(progress_bar->minimum(), 0.0f);
  EXPECT_EQ(progress_bar->maximum(), 1.0f);

  EXPECT_EQ(progress_window->child(2), progress_button);
  EXPECT_EQ(progress_button->x(), 65);
  EXPECT_EQ(progress_button->y(), 47);
  EXPECT_EQ(progress_button->w(), 130);
  EXPECT_EQ(progress_button->h(), 25);
  EXPECT_STREQ(progress_button->label(), "Cancel");

  for (float f : {0.0f, 0.5f, 0.99f, 1.0f}) {
    updateProgressWindow(f);
    EXPECT_EQ(progress_bar->value(), f);
  }
  EXPECT_TRUE(progress_window->shown()) << "setting the bar is no cancel";
}

enum class HideBy { CancelButton, CloseBox, Escape };

// Each of the three hides the window and nothing more: the object stays for
// the operation's last test, and the front end reads it as cancelled.
TEST_F(ProgressWindowTest, CancelCloseBoxAndEscapeHideIt) {
  for (HideBy how : {HideBy::CancelButton, HideBy::CloseBox, HideBy::Escape}) {
    SCOPED_TRACE(static_cast<int>(how));
    GuiFrontend fe;
    fe.progressOpen("Verifying a ROM", 0, Frontend::Unit::Bytes);
    EXPECT_TRUE(fe.progressShown());
    Fl_Double_Window* const opened = progress_window;
    switch (how) {
      case HideBy::CancelButton: gui::click(progress_button); break;
      case HideBy::CloseBox: gui::requestClose(progress_window); break;
      case HideBy::Escape: gui::pressKey(progress_window, FL_Escape); break;
    }
    EXPECT_EQ(progress_window, opened);
    EXPECT_FALSE(progress_window->shown());
    EXPECT_FALSE(fe.progressShown());
    fe.progressClose();
    EXPECT_EQ(progress_window, nullptr);
    EXPECT_EQ(progress_bar, nullptr);
    EXPECT_FALSE(fe.progressShown());
    fe.progressSet(1);  // no window left: nothing to set, nothing to break
  }
}

// A click is taken in the front end's event round, not before.
TEST_F(ProgressWindowTest, CancelActsInTheEventRound) {
  GuiFrontend fe;
  fe.progressOpen("Writing a save-game", 0, Frontend::Unit::Steps);
  gui::atNextEventRound([](void*) { gui::click(progress_button); });
  EXPECT_TRUE(fe.progressShown());
  fe.handleEvents();
  EXPECT_FALSE(fe.progressShown());
  fe.progressClose();
}

// A clock that moves only when the test says so.
GuiFrontend::Clock::time_point testNow;
GuiFrontend::Clock::time_point testClock() { return testNow; }

// Between two rounds at most one per interval: a fraction set, or a Cancel
// clicked, meanwhile waits for the next round; the first round of a phase and
// the phase's last fraction are never skipped.
TEST_F(ProgressWindowTest, EventRoundsArePacedByTime) {
  GuiFrontend fe(testClock);
  fe.progressOpen("Backing up a ROM", 4, Frontend::Unit::Steps);
  fe.progressSet(1);
  fe.handleEvents();
  EXPECT_EQ(progress_bar->value(), 0.25f) << "the phase's first round";

  fe.progressSet(2);
  gui::atNextEventRound([](void*) { gui::click(progress_button); });
  testNow += GuiFrontend::ROUND_INTERVAL - std::chrono::milliseconds(1);
  for (int request = 0; request < 100; ++request) fe.handleEvents();
  EXPECT_EQ(progress_bar->value(), 0.25f);
  EXPECT_TRUE(fe.progressShown()) << "the click waits for the next round";

  testNow += std::chrono::milliseconds(1);
  fe.handleEvents();
  EXPECT_EQ(progress_bar->value(), 0.5f);
  EXPECT_FALSE(fe.progressShown()) << "Cancel acted in the round";

  static float drawnAtClose;
  drawnAtClose = -1.0f;
  fe.progressSet(3);
  gui::atNextEventRound([](void*) { drawnAtClose = progress_bar->value(); });
  fe.progressClose();
  EXPECT_EQ(drawnAtClose, 0.75f) << "the last fraction is drawn before the window goes";

  gui::atNextEventRound([](void*) { gui::click(progress_button); });
  fe.progressOpen("Writing Cartridge", 0, Frontend::Unit::Bytes);
  fe.handleEvents();
  EXPECT_FALSE(fe.progressShown()) << "a new phase's first round comes at once";
  fe.progressClose();
}

// A phase that moves bytes shows its rate and time left after its title from
// the first round that can measure them, on the window's own size and with
// the bar's label; a phase without bytes keeps its title as it is.
TEST_F(ProgressWindowTest, TitleShowsRateAndTimeLeft) {
  GuiFrontend fe(testClock);
  fe.progressOpen("Backing up a ROM", 1048576, Frontend::Unit::Bytes);
  fe.handleEvents();
  EXPECT_STREQ(progress_window->label(), "Backing up a ROM") << "nothing measured yet";

  fe.progressSet(262144);
  testNow += std::chrono::seconds(1);
  fe.handleEvents();
  EXPECT_STREQ(progress_window->label(), "Backing up a ROM \xE2\x80\x94 256.0 KiB/s, 0:03 left");

  fe.progressSet(786432);
  testNow += std::chrono::seconds(1);
  fe.handleEvents();
  EXPECT_STREQ(progress_window->label(), "Backing up a ROM \xE2\x80\x94 384.0 KiB/s, 0:01 left");
  EXPECT_EQ(progress_window->w(), 267);
  EXPECT_EQ(progress_window->h(), 84);
  EXPECT_STREQ(progress_bar->label(), "Processing..");
  fe.progressClose();

  fe.progressOpen("Erasing Cartridge", 2, Frontend::Unit::Steps);
  fe.progressSet(1);
  testNow += std::chrono::seconds(1);
  fe.handleEvents();
  EXPECT_STREQ(progress_window->label(), "Erasing Cartridge");
  fe.progressClose();
}

// Two operations in a row: each gets a new window centred on the pointer
// where it is at that time.
TEST_F(ProgressWindowTest, EachWindowCentredOnThePointer) {
  const int points[][2] = {{300, 200}, {900, 700}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
    gui::movePointerTo(p[0], p[1]);
    GuiFrontend fe;
    fe.progressOpen("Erasing Cartridge", 0, Frontend::Unit::Steps);
    EXPECT_EQ(progress_window->x() + progress_window->w() / 2, p[0]);
    EXPECT_EQ(progress_window->y() + progress_window->h() / 2, p[1]);
    EXPECT_EQ(progress_bar->value(), 0.0f);
    fe.progressClose();
  }
}

}  // namespace
