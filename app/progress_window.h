#pragma once
// The progress window of long operations; null whenever no operation holds one.
#include <FL/Fl_Double_Window.H>

extern Fl_Double_Window* progress_window;
