/*
 * Reads and answers the window that the global question_window points to. The lookups accept a
 * null pointer and then report no window, no text or no button, so a script can poll questionShown
 * until the window is up and only then call reply.
 */
#include "gui/question_driver.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>

#include "app/question_window.h"
#include "gui/gui_harness.h"

namespace gui {

namespace {
Fl_Widget* answerButton(const std::string& label) {
  for (int i = 0; question_window && i < question_window->children(); ++i) {
    Fl_Widget* w = question_window->child(i);
    // The cast passes over children that are not buttons, such as the question's text, and the
    // label must match in full.
    if (dynamic_cast<Fl_Button*>(w) && w->label() && label == w->label()) return w;
  }
  return nullptr;
}
}  // namespace

bool questionShown(const std::string& title) {
  return question_window && question_window->shown() && question_window->label() &&
         title == question_window->label();
}

std::string questionText() {
  for (int i = 0; question_window && i < question_window->children(); ++i) {
    Fl_Widget* w = question_window->child(i);
    // The question is taken to be the first child that has a label and is not a button.
    if (!dynamic_cast<Fl_Button*>(w) && w->label()) return w->label();
  }
  return "";
}

void reply(Reply how, const std::string& label) {
  switch (how) {
    case Reply::Click: click(answerButton(label)); break;
    case Reply::Enter: pressKey(question_window, FL_Enter, "\r"); break;
    case Reply::Escape: pressKey(question_window, FL_Escape); break;
    case Reply::CloseBox: requestClose(question_window); break;
  }
}

}  // namespace gui
