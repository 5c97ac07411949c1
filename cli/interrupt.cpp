#include "cli/interrupt.h"

#include <signal.h>

namespace {
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_hungUp = 0;

void onInterrupt(int signal) {
  g_interrupted = 1;
  if (signal == SIGHUP) g_hungUp = 1;
}
}  // namespace

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool interruptRequested() { return g_interrupted != 0; }

bool hangUpArrived() { return g_hungUp != 0; }
