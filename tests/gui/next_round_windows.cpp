#include <FL/Fl.H>

#include "gui/gui_harness.h"

namespace gui {

// The toolkit's timeouts are the system's timers here: due 10 ms later at the
// soonest, and sent only when no other message waits, so the next Fl::check()
// can miss one. An awake message is a message like the user's input and is
// handled in that round.
void atNextEventRound(void (*handler)(void*), void* data) { Fl::awake(handler, data); }

}  // namespace gui
