#pragma once
// The number dialog: one text field, confirmed with Enter, no OK button.
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>

extern Fl_Double_Window* input_window;  // null whenever no dialog is open
extern Fl_Input* input_number;
// The confirmed text (the field's own buffer); null until the user confirms.
extern const char* G_input_value;

// Asks for a number, the prompt as the window title, and waits for Enter or a
// close. "0x"/"0X" text is hexadecimal, other text decimal; the low 32 bits.
// NO_NUMBER (ops/number_text.h) when the dialog was closed without a value, or the text is no
// number (no digits, or more than spaces after them).
unsigned int makeInputWindow(const char* prompt);

// Enter on a changed text: keeps the text for makeInputWindow.
void cb_input_number(Fl_Input*, void*);
