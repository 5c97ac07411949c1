/*
 * Drives the modal number dialog the way a user would and checks the number that makeInputWindow
 * returns. That call comes back only when the dialog has ended, so each test queues its actions in
 * a gui::Script and starts it first; the script then acts once the dialog is shown. The globals
 * input_window, input_number and G_input_value connect the two sides, and ask() checks that the
 * window and value pointers are null again afterwards. The cases cover layout, number parsing,
 * Enter on unchanged text, closing without an answer, and placement under the pointer.
 */
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/input_window.h"
#include "app/shutdown.h"
#include "gui/gui_harness.h"
#include "gui/number_dialog_driver.h"
#include "ops/number_text.h"

namespace {

// The pointer is tested first because input_window is null whenever no dialog exists.
bool dialogOpen() { return input_window && input_window->shown(); }

class InputWindowTest : public testing::Test {
 protected:
  // Fl::atclose is a toolkit-wide hook, so it is set before each test rather than relied on from
  // an earlier one.
  void SetUp() override { Fl::atclose = closingDown; }

  // Asks for a number; `inside` acts once the dialog is up.
  static unsigned int ask(const char* prompt, const std::function<void()>& inside) {
    gui::Script script;
    script.waitFor(dialogOpen).act(inside);
    // The script must be started before the next call, which waits for the dialog; started later,
    // nothing would be there to answer it. For the same reason `inside` has to end the dialog
    // itself.
    script.start();
    const unsigned int value = makeInputWindow(prompt);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut());
    EXPECT_EQ(input_window, nullptr);
    EXPECT_EQ(G_input_value, nullptr);
    return value;
  }
};

TEST_F(InputWindowTest, Layout) {
  ask("Enter address", [] {
    EXPECT_STREQ(input_window->label(), "Enter address");
    EXPECT_EQ(input_window->w(), 267);
    EXPECT_EQ(input_window->h(), 84);
    EXPECT_TRUE(input_window->modal());
    ASSERT_EQ(input_window->children(), 2);
    const Fl_Widget* frame = input_window->child(0);
    EXPECT_NE(dynamic_cast<const Fl_Box*>(frame), nullptr);
    EXPECT_EQ(frame->box(), FL_GTK_THIN_DOWN_BOX);
    EXPECT_EQ(frame->x(), 5);
    EXPECT_EQ(frame->y(), 5);
    EXPECT_EQ(frame->w(), 255);
    EXPECT_EQ(frame->h(), 75);
    EXPECT_EQ(frame->label(), nullptr);
    EXPECT_EQ(input_window->child(1), input_number);
    EXPECT_EQ(input_number->x(), 72);
    EXPECT_EQ(input_number->y(), 27);
    EXPECT_EQ(input_number->w(), 128);
    EXPECT_EQ(input_number->h(), 24);
    EXPECT_EQ(input_number->label(), nullptr);
    EXPECT_EQ(input_number->input_type(), FL_NORMAL_INPUT);
    EXPECT_EQ(input_number->when(), FL_WHEN_ENTER_KEY);
    EXPECT_STREQ(input_number->value(), "0x");
    gui::requestClose(input_window);
  });
}

struct TypedCase {
  const char* text;
  unsigned int value;
};

// Typed text and Enter, a new dialog for each.
TEST_F(InputWindowTest, TypedNumbers) {
  // Only the prefix 0x or 0X selects hexadecimal. Results are reduced to 32 bits: -1 becomes
  // 0xFFFFFFFF, and 4294967296, which is 2 to the 32nd, becomes 0.
  const TypedCase cases[] = {
      {"0x1F", 31},
      {"0X1f", 31},
      {"31", 31},
      {"031", 31},  // decimal, not octal
      {" 12", 12},
      {"12 ", 12},
      {"-1", 0xFFFFFFFFu},
      {"-2", 0xFFFFFFFEu},
      {"4294967296", 0},
      {"4294967295", 0xFFFFFFFFu},
      {"0x3FFFFF", 0x3FFFFF},
      // Text that is no number gives no value, as a closed dialog does.
      {"0x", NO_NUMBER},  // retyped, so it counts as changed
      {"", NO_NUMBER},
      {" 0x10", NO_NUMBER},  // the blank defeats the prefix test: decimal 0, then x10
      {"0xzz", NO_NUMBER},
      {"12abc", NO_NUMBER},
      {"abc", NO_NUMBER},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.text + "'");
    EXPECT_EQ(ask("Enter byte value", [&] { gui::answerNumber(c.text); }), c.value);
  }
}

// FL_WHEN_ENTER_KEY alone calls back only if the text has changed, so Enter on the initial 0x does
// nothing. The second step checks that no value was stored, and the third types 7 to let the call
// return.
TEST_F(InputWindowTest, EnterOnTheUntouchedTextKeepsTheDialogOpen) {
  gui::Script script;
  script.waitFor(dialogOpen)
      .act([] {
        gui::click(input_number);
        gui::pressEnterInNumberDialog();
      })
      .act([] {
        EXPECT_TRUE(dialogOpen());
        EXPECT_EQ(G_input_value, nullptr);
      })
      .act([] { gui::answerNumber("7"); });
  script.start();
  EXPECT_EQ(makeInputWindow("Enter address"), 7u);
  EXPECT_TRUE(script.finished());
}

enum class CloseBy { CloseBox, Escape };

struct CloseCase {
  const char* name;
  CloseBy how;
  const char* typedFirst;  // typed without Enter before the close, or null
};

// Typed text counts only after Enter: the rows that type 5 or 0x20 and then close must give
// NO_NUMBER, not 5 or 32.
TEST_F(InputWindowTest, ClosingGivesNoValue) {
  const CloseCase cases[] = {
      {"close box", CloseBy::CloseBox, nullptr},
      {"Escape", CloseBy::Escape, nullptr},
      {"close box after typing", CloseBy::CloseBox, "5"},
      {"Escape after typing", CloseBy::Escape, "0x20"},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ask("Enter address",
                  [&] {
                    if (c.typedFirst) gui::retypeNumber(c.typedFirst);
                    if (c.how == CloseBy::CloseBox) {
                      gui::requestClose(input_window);
                    } else {
                      gui::pressKey(input_window, FL_Escape);
                    }
                  }),
              NO_NUMBER);
  }
}

// Every call places its new window with its centre under the pointer.
TEST_F(InputWindowTest, EachDialogCentredOnThePointer) {
  const int points[][2] = {{300, 200}, {900, 700}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
    gui::movePointerTo(p[0], p[1]);
    ask("Enter address", [&] {
      // The halves are integer divisions: 267 / 2 is 133 and 84 / 2 is 42, so a pointer at 300,200
      // puts the window's corner at 167,158.
      EXPECT_EQ(input_window->x() + input_window->w() / 2, p[0]);
      EXPECT_EQ(input_window->y() + input_window->h() / 2, p[1]);
      gui::requestClose(input_window);
    });
  }
}

}  // namespace
