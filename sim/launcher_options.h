#pragma once
// The launcher's command line:
//   vanterra-sim [options] -- COMMAND [ARGS...]
#include <string>
#include <vector>

namespace sim {

// The launcher's own exit statuses; otherwise it exits with its command's.
constexpr int kExitFailure = 1;  // the launcher itself failed: bus, trace or dump file
constexpr int kExitUsage = 2;

struct LauncherOptions {
  unsigned char firmwareMajor = 0;
  unsigned char firmwareMinor = 13;
  bool noLinker = false;
  long unplugAfter = -1;   // packets, either way; -1: never
  long lateReply = -1;     // command packet (from 1) answered late; -1: none
  long packetDelayUs = 0;  // the linker's time per packet, for catching a run under way
  std::string tracePath;
  std::string cart = "flash-2x16m";
  std::string romPath;
  std::string protect;  // "chip:block,..." lists, as given, joined
  std::string unprotect;
  std::string dumpPath;
  long failPrograms = 0;  // programs reported done that store nothing...
  long failFrom = 0;      // ...from this cartridge address on
  bool help = false;
  std::vector<std::string> command;
};

// False on bad usage, with the reason in *error. The command may be missing
// only when help was asked for.
bool parseLauncherOptions(const std::vector<std::string>& args, LauncherOptions* options,
                          std::string* error);

std::string launcherUsage(const std::vector<std::string>& presets);

}  // namespace sim
