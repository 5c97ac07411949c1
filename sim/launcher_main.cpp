// vanterra-sim: runs a command (the GUI, the terminal front end, a test
// client) against an emulated linker holding an emulated cartridge.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/cartridge.h"
#include "sim/launcher_child.h"
#include "sim/launcher_options.h"
#include "sim/launcher_trace.h"
#include "sim/linker.h"
#include "sim/virtual_usb.h"

namespace {

constexpr int kUsage = 2;
constexpr int kFailure = 1;
constexpr int kCannotRun = 127;
// Past the program's 2000 ms transfer time-out, by enough that its next
// exchange has begun when the reply comes.
constexpr std::chrono::milliseconds kLateReplyDelay(2500);

int complain(int status, const std::string& message) {
  std::fprintf(stderr, "vanterra-sim: %s\n", message.c_str());
  return status;
}

// The command's status, once it has run with the virtual bus in place. The
// bus (and its /tmp/umockdev.* directory) is gone when this returns.
int runOnVirtualBus(sim::Linker* linker, const std::vector<std::string>& command) {
  std::string error;
  int status;
  try {
    sim::VirtualUsb usb(linker);
    status = sim::runChild(command, &error);
  } catch (const std::exception& e) {
    return complain(kFailure, e.what());
  }
  if (status < 0) return complain(kCannotRun, error);
  if (!error.empty()) complain(status, error);  // a signal ended the command
  return status;
}

int launch(const sim::LauncherOptions& o) {
  sim::PresetOptions preset;
  preset.romFile = o.romPath;
  preset.protect = o.protect;
  preset.unprotect = o.unprotect;
  preset.failPrograms = o.failPrograms;
  preset.failFrom = static_cast<unsigned int>(o.failFrom);
  std::string error;
  std::unique_ptr<sim::Cartridge> cart = sim::makePreset(o.cart, preset, &error);
  if (!cart) return complain(kUsage, error);

  sim::Linker linker(*cart);
  linker.setFirmware(o.firmwareMajor, o.firmwareMinor);
  if (o.unplugAfter >= 0) linker.unplugAfter(o.unplugAfter);
  if (o.lateReply >= 1) linker.lateReply(o.lateReply, kLateReplyDelay);
  sim::PacketTrace trace;
  if (!o.tracePath.empty() && !trace.open(o.tracePath, &error)) return complain(kFailure, error);
  if (!o.tracePath.empty() || o.packetDelayUs > 0) {
    const std::chrono::microseconds delay(o.packetDelayUs);
    linker.setTrace([&trace, delay](bool toLinker, const unsigned char* data, int len) {
      std::this_thread::sleep_for(delay);
      trace.write(toLinker, data, len);
    });
  }

  int status = runOnVirtualBus(o.noLinker ? nullptr : &linker, o.command);
  if (!o.dumpPath.empty() && !cart->dumpToFile(o.dumpPath, &error)) {
    complain(kFailure, error);
    if (status == 0) status = kFailure;  // the caller must not trust a missing dump
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  sim::LauncherOptions options;
  std::string error;
  if (!sim::parseLauncherOptions(std::vector<std::string>(argv + 1, argv + argc), &options,
                                 &error)) {
    return complain(kUsage, error + " (see --help)");
  }
  if (options.help) {
    std::fputs(sim::launcherUsage(sim::presetNames()).c_str(), stdout);
    return 0;
  }
  sim::forwardTerminationSignals();
  return launch(options);
}
