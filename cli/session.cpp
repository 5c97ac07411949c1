#include "cli/session.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/version.h"
#include "cart/cart_report.h"
#include "cart/settings.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/linker_wait.h"
#include "cli/progress_bar.h"
#include "cli/terminal_frontend.h"
#include "link/connection.h"
#include "link/log.h"
#include "link/run_trace.h"
#include "ops/operations.h"
#include "platform/console.h"

namespace {

// The settings the GUI keeps in its Preferences window.
void applySettings(const CliArgs& args) {
  if (args.turbo) G_unlockBypassMode = *args.turbo;
  if (args.writeN) write_N = *args.writeN;
  if (args.skipChip) skipChip = *args.skipChip;
}

// Start-up as the GUI's: the connection, and on the expected firmware the
// cartridge report, from the one detection of the command (the operation's
// own where it has one). The command runs only on a ready linker and only
// when no Ctrl-C came first; the connection is ended whatever happened.
// With --wait, a linker still to be plugged in is waited for first.
int runOnLinker(const CliArgs& args, Frontend& fe) {
  if (args.waitSeconds && !waitForLinker(*args.waitSeconds)) return EXIT_FAILED;
  int status = EXIT_FAILED;
  if (openLinker()) {
    if (operation(args.command).cart == CartUse::StartupDetection) showCartInfo();
    if (!interruptRequested()) status = runCommand(args.command, fe, operationOptions(args));
    else printWindow("Stopped before anything was read or written.");
  } else {
    printChecksIfNoLinker();
  }
  // The command's result stands: a linker that fails only as it is closed
  // must not leave a failure as the log's last word on a success.
  if (!closeLinker() && status == EXIT_OK)
    printWindow("The linker did not answer as it was closed; the command had already succeeded.");
  return status;
}

// A stop request decides the status whatever the command made of it: the
// run did not end as asked.
int statusAfterStops(int status) {
  const std::optional<StopRequest> stop = strongestStop();
  if (!stop) return status;
  switch (*stop) {
    case StopRequest::Interrupt: return EXIT_INTERRUPTED;
    case StopRequest::Terminate: return EXIT_TERMINATED;
    case StopRequest::HangUp: return EXIT_HANG_UP;
  }
  return status;
}

// --trace FILE, else the environment's VANTERRA_TRACE; empty for none.
std::string tracePath(const CliArgs& args) {
  if (!args.trace.empty()) return args.trace;
  const char* fromEnvironment = std::getenv(TRACE_ENVIRONMENT);
  return fromEnvironment ? fromEnvironment : "";
}

void startTrace(const CliArgs& args, const std::vector<std::string>& argv) {
  TraceStart start;
  start.path = tracePath(args);
  if (start.path.empty()) return;
  start.program = programVersion("vanterra-cli");
  start.command.push_back("vanterra-cli");
  start.command.insert(start.command.end(), argv.begin(), argv.end());
  start.files = commandFiles(args);
  startRunTrace(start);
}

// The exit status and what it means, as --help words it.
std::string resultText(int status) {
  const char* meaning = "";
  switch (status) {
    case EXIT_OK: meaning = "success"; break;
    case EXIT_FAILED: meaning = "failed or cancelled"; break;
    case EXIT_SAVE_DATA_DIFFERS: meaning = "only the save data differ"; break;
    case EXIT_HANG_UP: meaning = "stopped by SIGHUP"; break;
    case EXIT_INTERRUPTED: meaning = "stopped by Ctrl-C"; break;
    case EXIT_TERMINATED: meaning = "stopped by SIGTERM"; break;
  }
  return "exit " + std::to_string(status) + " (" + meaning + ")";
}

int usageError(const std::string& error) {
  std::fprintf(stderr, "vanterra-cli: %s\n\n%s", error.c_str(), cliUsage());
  return EXIT_USAGE;
}

}  // namespace

int runCli(const std::vector<std::string>& argv) {
  CliArgs args;
  std::string error;
  switch (parseCliArgs(argv, &args, &error)) {
    case CliParse::Help: std::fputs(cliUsage(), stdout); return EXIT_OK;
    case CliParse::Version:
      std::printf("vanterra-cli v%d.%d build %d\n%s\n", VERSION_MAJOR, VERSION_MINOR, BUILD,
                  LICENSE_LINE);
      return EXIT_OK;
    case CliParse::UsageError: return usageError(error);
    case CliParse::Run: break;
  }
  applySettings(args);
  installInterruptHandlers();
  std::unique_ptr<ProgressBar> bar;
  if (stderrIsTerminal()) bar = std::make_unique<ProgressBar>(stderr);
  logToStdout(bar.get());
  TerminalFrontend fe(args.file, args.numbers, bar.get(), args.outFile);
  startTrace(args, argv);
  // Identifying a file needs no linker; the check-up opens it itself.
  const CartUse use = operation(args.command).cart;
  const int status = statusAfterStops(use == CartUse::None || use == CartUse::OwnConnection
                                          ? runCommand(args.command, fe, operationOptions(args))
                                          : runOnLinker(args, fe));
  endRunTrace(resultText(status));
  return status;
}
