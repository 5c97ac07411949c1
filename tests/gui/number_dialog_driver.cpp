/*
 * Drives the number dialog through the globals input_window and input_number, with simulated
 * clicks and keys. retypeNumber reads the field at once, so the dialog must already be open.
 */
#include "gui/number_dialog_driver.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "app/input_window.h"
#include "gui/gui_harness.h"

namespace gui {

bool numberDialogOpen(const std::string& prompt) {
  return input_window && input_window->shown() && input_window->label() &&
         prompt == input_window->label();
}

void retypeNumber(const std::string& text) {
  EXPECT_STREQ(input_number->value(), "0x") << "every dialog starts anew";
  click(input_number);
  // End puts the cursor behind the initial "0x", so the two BackSpaces delete just that; otherwise
  // "0x24" would not stand alone.
  pressKey(input_window, FL_End);
  pressKey(input_window, FL_BackSpace);
  pressKey(input_window, FL_BackSpace);
  typeText(input_window, text);
}

void pressEnterInNumberDialog() { pressKey(input_window, FL_Enter, "\r"); }

void answerNumber(const std::string& text) {
  retypeNumber(text);
  pressEnterInNumberDialog();
}

}  // namespace gui
