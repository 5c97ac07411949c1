/*
 * Gives the time in seconds for computing deadlines, choosing at each call between an installed
 * replacement function and steady_clock.
 */
#include "cart/clock.h"

#include <chrono>

namespace {
MonotonicClock g_override = nullptr;
}

double monotonicSeconds() {
  if (g_override) return g_override();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

MonotonicClock setMonotonicClockForTests(MonotonicClock clock) {
  MonotonicClock previous = g_override;
  g_override = clock;
  return previous;
}
