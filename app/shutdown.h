#pragma once
// How the run ends: the window-close hook, and the guard that keeps the end of
// the run from pulling the connection away from a running operation.
#include "app/fl_callback.h"

class Fl_Window;

// The toolkit's window-close hook (Fl::atclose): an auxiliary window is only
// hidden; the main window ends the run (progress window, linker connection,
// then the window itself).
void closingDown(Fl_Window* w, void* data);

// Marks a button's operation as running. After a Cancel the progress window
// is hidden but the operation may still run (an erase goes on to its end), and
// the main window can be closed meanwhile; that close is carried out when the
// operation returns instead of under its feet.
class OperationScope {
 public:
  OperationScope();
  ~OperationScope();
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;
};

// True while an operation (or start-up) runs.
bool operationRunning();

// A button callback run inside an OperationScope. One operation at a time:
// once a Cancel has hidden the modal progress window the buttons take clicks
// again while the operation may still be running, and a second one must not
// start in the middle of it.
template <auto cb>
void asOperation(Fl_Widget* w, void* data) {
  if (operationRunning()) return;
  OperationScope running;
  detail::callAs(cb, w, data);
}
