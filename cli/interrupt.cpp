#include "cli/interrupt.h"

#include <signal.h>

namespace {
volatile sig_atomic_t g_interrupted = 0;

void onInterrupt(int) { g_interrupted = 1; }
}  // namespace

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool interruptRequested() { return g_interrupted != 0; }
