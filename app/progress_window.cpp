#include "app/progress_window.h"

Fl_Double_Window* progress_window = nullptr;
