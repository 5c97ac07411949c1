#include "app/input_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include "app/fl_callback.h"
#include "ops/number_text.h"

Fl_Double_Window* input_window = nullptr;
Fl_Input* input_number = nullptr;
const char* G_input_value = nullptr;

namespace {
void buildInputWindow(const char* prompt) {
  input_window = new Fl_Double_Window(267, 84);
  Fl_Box* frame = new Fl_Box(5, 5, 255, 75);
  frame->box(FL_GTK_THIN_DOWN_BOX);
  input_number = new Fl_Input(72, 27, 128, 24);
  input_number->callback(asFlCallback<cb_input_number>);
  input_number->input_type(FL_NORMAL_INPUT);
  // Enter fires only on a changed text: the untouched "0x" confirms nothing.
  input_number->when(FL_WHEN_ENTER_KEY);
  input_number->value("0x");
  input_window->label(prompt);
  input_window->set_modal();
  input_window->end();
}
}  // namespace

unsigned int makeInputWindow(const char* prompt) {
  buildInputWindow(prompt);
  G_input_value = nullptr;
  input_window->hotspot(input_window->w() / 2, input_window->h() / 2, 0);
  input_window->show();
  // Closing the window (close box, Escape) hides it through the close hook.
  while (input_window->shown() && !G_input_value) Fl::wait();
  // Parsed before the window goes: the text is the field's own.
  const unsigned int result = parseNumberText(G_input_value);
  delete input_window;
  input_window = nullptr;
  input_number = nullptr;
  G_input_value = nullptr;
  return result;
}

void cb_input_number(Fl_Input*, void*) { G_input_value = input_number->value(); }
