// vanterra-cli-sim: the command line in one process with an emulated linker
// holding an emulated cartridge, reached through the link-time libusb
// stand-in: no USB device, no umockdev, no second process, so it runs
// wherever the command line builds.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/session.h"
#include "platform/console.h"
#include "sim/fake_libusb.h"
#include "sim/launcher_options.h"
#include "sim/linker_setup.h"
#include "sim/trace_check.h"

namespace {

int complain(int status, const std::string& message) {
  std::fprintf(stderr, "vanterra-cli-sim: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const sim::LauncherKind kind = sim::LauncherKind::InProcess;
  sim::LauncherOptions options;
  std::string error;
  setUpConsole();
  if (!sim::parseLauncherOptions(programArguments(argc, argv), &options, &error, kind)) {
    return complain(sim::kExitUsage, error + " (see --help)");
  }
  if (options.help) {
    std::fputs(sim::launcherUsage(sim::presetNames(), kind).c_str(), stdout);
    return 0;
  }
  if (!options.checkTracePath.empty()) return sim::runTraceCheck(options, "vanterra-cli-sim");
  sim::LinkerSetup setup("vanterra-cli-sim");
  int status = 0;
  if (!setup.build(options, &error, &status)) return complain(status, error);
  sim::fakeusb::attachAfter(setup.pluggedIn(), setup.plugAfterMs());
  // The command line installs its own Ctrl-C handling: a signal reaches it
  // as it reaches vanterra-cli.
  status = runCli(options.command);
  std::string dumpError;
  status = setup.finish(status, &dumpError);
  if (!dumpError.empty()) complain(status, dumpError);
  return status;
}
