#include "cli/interrupt.h"

#include <atomic>

#include "platform/console.h"

namespace {
// Set from a signal handler or the system's thread: lock-free atomics are
// safe in both.
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_strongest{-1};  // a StopRequest's value; -1 before any

void onStop(StopRequest request) {
  const int value = static_cast<int>(request);
  int seen = g_strongest;
  while (seen < value && !g_strongest.compare_exchange_weak(seen, value)) {
  }
  g_interrupted = true;
}
}  // namespace

void installInterruptHandlers() { installStopHandlers(onStop); }

bool interruptRequested() { return g_interrupted; }

std::optional<StopRequest> strongestStop() {
  const int value = g_strongest;
  if (value < 0) return std::nullopt;
  return static_cast<StopRequest>(value);
}
