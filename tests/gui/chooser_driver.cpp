/*
 * Finds a file chooser's window and inner widgets and answers it with synthesised input. Lookups
 * go from the chooser to its shown window, then down through the children by type or label. A
 * script should wait until `readyChooser` returns a chooser before it answers or dismisses it,
 * since both need the window to be shown.
 */
#include "gui/chooser_driver.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Window.H>
#include <FL/filename.H>
#include <FL/fl_ask.H>

#include <cstring>
#include <functional>

#include "gui/gui_harness.h"

namespace gui {

namespace {
// Depth-first search among a group's descendants.
Fl_Widget* findChild(Fl_Group* g, const std::function<bool(Fl_Widget*)>& match) {
  for (int i = 0; i < g->children(); ++i) {
    Fl_Widget* w = g->child(i);
    if (match(w)) return w;
    if (Fl_Group* sub = w->as_group()) {
      if (Fl_Widget* found = findChild(sub, match)) return found;
    }
  }
  return nullptr;
}

bool labelled(Fl_Widget* w, const char* label) {
  return w->label() && label && std::strcmp(w->label(), label) == 0;
}

Fl_Widget* cancelButton(Fl_File_Chooser* chooser) {
  return findChild(chooserWindow(chooser), [](Fl_Widget* w) {
    // Compares with FLTK's current cancel text, so a changed or translated label still matches;
    // the cast rules out other widgets with the same text.
    return labelled(w, fl_cancel) && dynamic_cast<Fl_Button*>(w) != nullptr;
  });
}
}  // namespace

Fl_Window* chooserWindow(Fl_File_Chooser* chooser) {
  // FLTK's chooser stores itself as its window's user data. The walk covers shown windows, so a
  // hidden chooser gives null.
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
    if (w->user_data() == chooser) return w;
  }
  return nullptr;
}

Fl_File_Chooser* readyChooser(const std::string& title) {
  Fl_Window* w = findShownWindow(title);
  if (!w || !w->user_data()) return nullptr;
  // The cast is unchecked: `title` must belong to a chooser, not to another window with user data.
  Fl_File_Chooser* chooser = static_cast<Fl_File_Chooser*>(w->user_data());
  Fl_File_Input* field = chooserNameField(chooser);
  return field && Fl::focus() == field ? chooser : nullptr;
}

Fl_File_Input* chooserNameField(Fl_File_Chooser* chooser) {
  Fl_Window* w = chooserWindow(chooser);
  if (!w) return nullptr;
  return static_cast<Fl_File_Input*>(
      findChild(w, [](Fl_Widget* c) { return dynamic_cast<Fl_File_Input*>(c) != nullptr; }));
}

std::string proposedName(Fl_File_Chooser* chooser) {
  Fl_File_Input* field = chooserNameField(chooser);
  const char* text = field ? field->value() : nullptr;
  // A value of "/tmp/a.sav" gives "a.sav"; one that ends in a slash gives "".
  return text ? fl_filename_name(text) : "";
}

void answerChooser(Fl_File_Chooser* chooser, const std::string& path) {
  // This may process events, so the window is looked up afterwards for the key press.
  chooser->value(path.c_str());
  pressKey(chooserWindow(chooser), FL_Enter, "\r");
}

void dismissChooser(Fl_File_Chooser* chooser, Dismiss how) {
  Fl_Window* w = chooserWindow(chooser);
  switch (how) {
    case Dismiss::CancelButton: click(cancelButton(chooser)); break;
    case Dismiss::CloseBox: requestClose(w); break;
    case Dismiss::Escape: pressKey(w, FL_Escape); break;
  }
}

}  // namespace gui
