#include "cli/interrupt.h"

#include <atomic>

#include "platform/console.h"

namespace {
// Set from a signal handler or the system's thread: lock-free atomics are
// safe in both.
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_hungUp{false};

void onStop(StopRequest request) {
  g_interrupted = true;
  if (request == StopRequest::HangUp) g_hungUp = true;
}
}  // namespace

void installInterruptHandlers() { installStopHandlers(onStop); }

bool interruptRequested() { return g_interrupted; }

bool hangUpArrived() { return g_hungUp; }
