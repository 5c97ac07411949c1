/*
 * Ends the run at once, or when the running operation returns: closingDown only records the
 * request while operationsRunning is above zero, and the OperationScope destructor carries it out.
 */
#include "app/shutdown.h"

#include <FL/Fl_Window.H>

#include "app/linker_watch.h"
#include "app/main_window.h"
#include "app/progress_window.h"
#include "link/connection.h"
#include "link/log.h"

namespace {
int operationsRunning = 0;
bool closeRequested = false;

void endRun() {
  stopWatchingLinker();
  destroyProgressWindow();
  closeLinker();
  window->hide();
}
}  // namespace

void closingDown(Fl_Window* w, void*) {
  if (!w) return;
  if (w != window) {
    w->hide();
    return;
  }
  if (operationRunning()) {
    if (!closeRequested) printWindow("Closing when the running operation has ended.");
    closeRequested = true;
    return;
  }
  endRun();
}

bool operationRunning() { return operationsRunning > 0; }

OperationScope::OperationScope() { ++operationsRunning; }

OperationScope::~OperationScope() {
  // With nested scopes only the outermost, taking the count from 1 to 0, ends the run.
  if (--operationsRunning == 0 && closeRequested) {
    closeRequested = false;
    endRun();
  }
}
