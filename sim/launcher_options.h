#pragma once
// The command line of the launchers:
//   vanterra-sim [options] -- COMMAND [ARGS...]
//   vanterra-cli-sim [options] -- [vanterra-cli ARGS...]
#include <string>
#include <vector>

#include "sim/flaky_contacts.h"

namespace sim {

// The launchers' own exit statuses; otherwise they exit with their command's.
constexpr int kExitFailure = 1;  // the launcher itself failed: bus, trace or dump file
constexpr int kExitUsage = 2;
// --replay: the command did not follow the trace (it sent a packet that
// differs, or stopped before the trace's end), whatever its own status.
constexpr int kExitReplayLeft = 4;

// Which launcher reads the options. vanterra-sim runs a command against the
// linker on a virtual USB bus; vanterra-cli-sim runs the command line in its
// own process against the link-time libusb stand-in, where a transfer that
// finds no reply times out at once, so no reply can come late: --late-reply
// is refused there. Its command is the command line's arguments, which may
// be none (the command line then says what is missing).
enum class LauncherKind { VirtualBus, InProcess };

struct LauncherOptions {
  unsigned char firmwareMajor = 0;
  unsigned char firmwareMinor = 13;
  bool noLinker = false;
  long unplugAfter = -1;   // packets, either way; -1: never
  long plugAfterMs = 0;    // the linker comes on the bus this long after the start
  long lateReply = -1;     // command packet (from 1) answered late; -1: none
  long packetDelayUs = 0;  // the linker's time per packet, for catching a run under way
  std::string tracePath;
  std::string replayPath;      // answer from this trace instead of the emulator
  std::string checkTracePath;  // hold the emulator against this trace; no command
  std::string cart = "flash-2x16m";
  std::string romPath;
  std::string protect;  // "chip:block,..." lists, as given, joined
  std::string unprotect;
  std::string dumpPath;
  long failPrograms = 0;  // programs reported done that store nothing...
  long failFrom = 0;      // ...from this cartridge address on
  FlakyReads flakyReads;  // dirty contacts: bytes read with a bit flipped
  bool help = false;
  std::vector<std::string> given;  // the options given, by name
  std::vector<std::string> command;
};

// False on bad usage, with the reason in *error. vanterra-sim's command may
// be missing only when help was asked for.
bool parseLauncherOptions(const std::vector<std::string>& args, LauncherOptions* options,
                          std::string* error, LauncherKind kind = LauncherKind::VirtualBus);

std::string launcherUsage(const std::vector<std::string>& presets,
                          LauncherKind kind = LauncherKind::VirtualBus);

}  // namespace sim
