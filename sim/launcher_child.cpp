/*
 * Starts one command with the umockdev library in its preload list, waits for it and turns its end
 * into an exit status. While it runs, the signal handler passes termination signals on to it. The
 * handler and runChild share two globals: g_pending holds the last signal received, g_child the
 * process to pass it to, zero while there is none. forwardTerminationSignals has to run before
 * runChild, or such a signal takes its default action on the launcher and is not passed on.
 */
#include "sim/launcher_child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace sim {
namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";
constexpr const char* kAsanLinkOrder = "verify_asan_link_order=0";
const int kForwarded[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_pending = 0;  // a signal that came before the command ran

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Appends `item` to a NAME=... entry unless `marker` is already in it.
void appendOnce(std::string* entry, std::size_t nameLength, const char* item, const char* marker,
                char separator) {
  if (entry->find(marker) != std::string::npos) return;
  // A bare LD_PRELOAD= gets no separator; LD_PRELOAD=a.so becomes
  // LD_PRELOAD=a.so:libumockdev-preload.so.0.
  if (entry->size() > nameLength) *entry += separator;
  *entry += item;
}

// Can interrupt the launcher anywhere, so it keeps to sig_atomic_t variables and kill, which is
// async-signal-safe.
void onSignal(int signal, siginfo_t* info, void*) {
  g_pending = signal;
  const pid_t child = g_child;
  // A signal from the terminal went to its whole foreground group, the
  // command included; anything else is passed on.
  if (child > 0 && (!info || info->si_code != SI_KERNEL)) kill(child, signal);
}

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

// Ends in a null pointer, as argv and envp must. The pointers lead into `strings`, which has to
// outlive them unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(&s[0]);
  out.push_back(nullptr);
  return out;
}

// The command's status; a signal's end is also told in *ending, as a shell
// tells it.
int waitFor(pid_t pid, const std::string& name, std::string* ending) {
  int status = 0;
  // The handler is installed without SA_RESTART, so a signal can interrupt this wait; EINTR only
  // means wait again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (!WIFSIGNALED(status)) return 1;
  const int signal = WTERMSIG(status);
  const char* abbrev = sigabbrev_np(signal);
  *ending = name + " was ended by signal " + std::to_string(signal) + " (SIG" +
            (abbrev ? abbrev : "?") + ": " + strsignal(signal) + ")";
  return 128 + signal;
}

}  // namespace

std::vector<std::string> childEnvironment(const std::vector<std::string>& environment) {
  const std::string preloadName = "LD_PRELOAD=", asanName = "ASAN_OPTIONS=";
  std::vector<std::string> out;
  bool preload = false, asan = false;
  for (std::string entry : environment) {
    if (startsWith(entry, preloadName)) {
      preload = true;
      appendOnce(&entry, preloadName.size(), kPreload, "libumockdev-preload", ':');
    } else if (startsWith(entry, asanName)) {
      asan = true;
      appendOnce(&entry, asanName.size(), kAsanLinkOrder, "verify_asan_link_order", ':');
    }
    out.push_back(entry);
  }
  if (!preload) out.push_back(preloadName + kPreload);
  if (!asan) out.push_back(asanName + kAsanLinkOrder);
  return out;
}

void forwardTerminationSignals() {
  struct sigaction action {};
  action.sa_sigaction = onSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int signal : kForwarded) sigaction(signal, &action, nullptr);
}

int runChild(const std::vector<std::string>& command, std::string* error) {
  // A signal that came during set-up keeps the command from starting: SIGINT, number 2, returns
  // 130.
  if (g_pending) return 128 + g_pending;
  std::vector<std::string> args = command;
  std::vector<std::string> env = childEnvironment(currentEnvironment());
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  // The command starts with default dispositions and nothing blocked.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : kForwarded) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Without these flags the mask and the default set above would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // Gives the error number as its result, not in errno.
  const int rc = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    *error = "cannot run " + command[0] + ": " + std::strerror(rc);
    return -1;
  }
  // Stored before g_pending is read: a signal arriving in between is then passed on by the handler
  // instead of being lost.
  g_child = pid;
  if (g_pending) kill(pid, g_pending);  // it came while the command was starting
  const int status = waitFor(pid, command[0], error);
  // The process has been reaped and its number may be reused, so later signals must not go there.
  g_child = 0;
  return status;
}

}  // namespace sim
