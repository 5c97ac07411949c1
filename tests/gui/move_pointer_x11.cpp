/*
 * Warps the X pointer to a position in root-window coordinates.
 */
#include <FL/Fl.H>
#include <FL/x.H>

#include "gui/gui_harness.h"

namespace gui {

void movePointerTo(int xRoot, int yRoot) {
  fl_open_display();
  XWarpPointer(fl_display, None, RootWindow(fl_display, fl_screen), 0, 0, 0, 0, xRoot, yRoot);
  // Sends the buffered warp and waits until the server has processed it.
  XSync(fl_display, False);
}

}  // namespace gui
