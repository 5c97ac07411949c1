// vanterra-sim: runs a command (the GUI, the terminal front end, a test
// client) against an emulated linker holding an emulated cartridge.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "sim/launcher_child.h"
#include "sim/launcher_options.h"
#include "sim/linker.h"
#include "sim/linker_setup.h"
#include "sim/trace_check.h"
#include "sim/virtual_usb.h"

namespace {

constexpr int kCannotRun = 127;

int complain(int status, const std::string& message) {
  std::fprintf(stderr, "vanterra-sim: %s\n", message.c_str());
  return status;
}

// The command's status, once it has run with the virtual bus in place. The
// bus (and its /tmp/umockdev.* directory) is gone when this returns.
int runOnVirtualBus(sim::BulkDevice* linker, long plugAfterMs,
                    const std::vector<std::string>& command) {
  std::string error;
  int status;
  try {
    sim::VirtualUsb usb(linker, std::chrono::milliseconds(plugAfterMs));
    status = sim::runChild(command, &error);
  } catch (const std::exception& e) {
    return complain(sim::kExitFailure, e.what());
  }
  if (status < 0) return complain(kCannotRun, error);
  if (!error.empty()) complain(status, error);  // a signal ended the command
  return status;
}

int launch(const sim::LauncherOptions& o) {
  sim::LinkerSetup setup("vanterra-sim");
  std::string error;
  int status = 0;
  if (!setup.build(o, &error, &status)) return complain(status, error);
  status = runOnVirtualBus(setup.pluggedIn(), setup.plugAfterMs(), o.command);
  std::string dumpError;
  status = setup.finish(status, &dumpError);
  if (!dumpError.empty()) complain(status, dumpError);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  sim::LauncherOptions options;
  std::string error;
  if (!sim::parseLauncherOptions(std::vector<std::string>(argv + 1, argv + argc), &options,
                                 &error)) {
    return complain(sim::kExitUsage, error + " (see --help)");
  }
  if (options.help) {
    std::fputs(sim::launcherUsage(sim::presetNames()).c_str(), stdout);
    return 0;
  }
  if (!options.checkTracePath.empty()) return sim::runTraceCheck(options, "vanterra-sim");
  sim::forwardTerminationSignals();
  return launch(options);
}
