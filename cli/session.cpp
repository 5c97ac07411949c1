#include "cli/session.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "app/version.h"
#include "cart/cart_report.h"
#include "cart/settings.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "cli/terminal_frontend.h"
#include "link/connection.h"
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
int runOnLinker(const CliArgs& args, Frontend& fe) {
  int status = EXIT_FAILED;
  if (openLinker()) {
    if (operation(args.command).cart == CartUse::StartupDetection) showCartInfo();
    if (!interruptRequested()) status = runCommand(args.command, fe, operationOptions(args));
  } else {
    printChecksIfNoLinker();
  }
  closeLinker();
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
  // Identifying a file needs no linker; the check-up opens it itself.
  const CartUse use = operation(args.command).cart;
  const int status = use == CartUse::None || use == CartUse::OwnConnection
                         ? runCommand(args.command, fe, operationOptions(args))
                         : runOnLinker(args, fe);
  return statusAfterStops(status);
}
