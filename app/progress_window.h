#pragma once
// The progress window of long operations. It is also their cancel flag: Cancel,
// the close box and Escape only hide it, and an operation stops at its next
// test of shown(). One exists at a time; the operation deletes it at its end.
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Progress.H>

#include <string>

extern Fl_Double_Window* progress_window;  // null whenever no operation holds one
extern Fl_Progress* progress_bar;          // valid while progress_window exists
extern Fl_Button* progress_button;         // Cancel

// Builds the window titled `title`, centred on the pointer, modal, and shows
// it. The toolkit keeps the title pointer: pass a text that outlives the
// window. Overwrites the globals: delete an earlier window first. Returns 0.
int makeProgressWindow(const char* title);

// Sets the bar to `fraction` (0 to 1) of its range and redraws it; handles no
// events.
void updateProgressWindow(float fraction);

// Retitles the window (the toolkit keeps its own copy of `title`), as the
// rate and time left change; does nothing while no operation holds a window.
void retitleProgressWindow(const std::string& title);

// Cancel: hides the window, nothing else.
void cb_progress_button(Fl_Button*, void*);

// Deletes the window, when there is one, and clears the globals.
void destroyProgressWindow();
