#include <FL/Fl.H>

#include "gui/gui_harness.h"

namespace gui {

// A timeout due now runs in the next wait, also in a Fl::check().
void atNextEventRound(void (*handler)(void*), void* data) { Fl::add_timeout(0.0, handler, data); }

}  // namespace gui
