/*
 * Turns POSIX signals into stop requests: one handler serves all three signals and passes the
 * matching StopRequest to a callback kept in a global, because a signal handler is given no
 * context of its own.
 */
#include "platform/console.h"

#include <signal.h>
#include <unistd.h>

namespace {
void (*g_onStop)(StopRequest) = nullptr;

void onSignal(int number) {
  if (number == SIGHUP) g_onStop(StopRequest::HangUp);
  else if (number == SIGTERM) g_onStop(StopRequest::Terminate);
  else g_onStop(StopRequest::Interrupt);
}
}  // namespace

const char* stopRequestsWording() { return "Ctrl-C, SIGTERM or SIGHUP (the terminal closed)"; }

const char* stopStatusesWording() {
  return "130 stopped by Ctrl-C, 143 stopped by SIGTERM, 129 stopped by SIGHUP.";
}

void installStopHandlers(void (*onStop)(StopRequest)) {
  // Stored before any handler is installed, as onSignal calls it without a null test.
  g_onStop = onStop;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

// Terminals here take UTF-8 and escape sequences as they are.
void setUpConsole() {}

bool stderrIsTerminal() { return isatty(STDERR_FILENO); }

void attachParentConsole() {}
