/*
 * Creates, updates and deletes the one progress window, shared through three globals. An operation
 * calls makeProgressWindow first, passes fractions to updateProgressWindow as it works and
 * finishes with destroyProgressWindow.
 */
#include "app/progress_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include "app/fl_callback.h"

Fl_Double_Window* progress_window = nullptr;
Fl_Progress* progress_bar = nullptr;
Fl_Button* progress_button = nullptr;

namespace {
constexpr Fl_Color BAR_COLOUR = 218;  // RGB 0x0048FF in the toolkit's colour map
}

int makeProgressWindow(const char* title) {
  progress_window = new Fl_Double_Window(267, 84);
  Fl_Box* frame = new Fl_Box(5, 5, 255, 75);
  frame->box(FL_GTK_THIN_DOWN_BOX);
  progress_bar = new Fl_Progress(25, 14, 220, 25, "Processing..");
  progress_bar->selection_color(BAR_COLOUR);
  progress_button = new Fl_Button(65, 47, 130, 25, "Cancel");
  progress_button->callback(asFlCallback<cb_progress_button>);
  progress_window->label(title);
  progress_window->set_modal();
  progress_window->end();
  progress_window->hotspot(progress_window, 0);
  progress_bar->minimum(0.0f);
  progress_bar->maximum(1.0f);
  progress_window->show();
  return 0;
}

void updateProgressWindow(float fraction) {
  if (!progress_bar) return;  // no operation holds a window
  Fl::lock();
  // With the range 0 to 1 set above, a fraction of 0.25 gives 0.25. The minimum is not added, so
  // the formula relies on it being 0.
  progress_bar->value((progress_bar->maximum() - progress_bar->minimum()) * fraction);
  progress_bar->redraw();
  Fl::unlock();
}

void retitleProgressWindow(const std::string& title) {
  if (progress_window) progress_window->copy_label(title.c_str());
}

void cb_progress_button(Fl_Button*, void*) { progress_window->hide(); }

void destroyProgressWindow() {
  delete progress_window;  // the bar and the button go with it
  // Cleared pointers turn later updates and retitles into no-ops, and a second destroy then
  // deletes null, which does nothing.
  progress_window = nullptr;
  progress_bar = nullptr;
  progress_button = nullptr;
}
