/*
 * Moves the system's pointer to a position in screen coordinates.
 */
#include <windows.h>

#include "gui/gui_harness.h"

namespace gui {

void movePointerTo(int xRoot, int yRoot) { SetCursorPos(xRoot, yRoot); }

}  // namespace gui
