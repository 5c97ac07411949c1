#include "cli/linker_wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "cli/interrupt.h"
#include "link/log.h"
#include "link/plug_events.h"

namespace {
using Clock = std::chrono::steady_clock;

// Often enough that Ctrl-C and the arrival feel immediate; each look is a
// fresh enumeration of the bus, cheap at this pace.
constexpr auto LOOK_INTERVAL = std::chrono::milliseconds(200);
// A device node that has just appeared may not yet carry the permissions the
// system's rules give it; opening it at once could be refused.
constexpr auto SETTLE_TIME = std::chrono::milliseconds(500);

bool stopped() {
  if (!interruptRequested()) return false;
  printWindow("Stopped before anything was read or written.");
  return true;
}
}  // namespace

bool waitForLinker(unsigned int seconds) {
  if (linkerOnBus()) return true;
  printWindow("Waiting up to %u second%s for the linker to be plugged in...", seconds,
              seconds == 1 ? "" : "s");
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!stopped()) {
    if (linkerOnBus()) {
      std::this_thread::sleep_for(SETTLE_TIME);
      return !stopped();
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return true;  // the opening then says none was found
    std::this_thread::sleep_for(std::min<Clock::duration>(LOOK_INTERVAL, deadline - now));
  }
  return false;
}
