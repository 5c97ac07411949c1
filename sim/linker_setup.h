#pragma once
// The emulated cartridge and linker a launcher's options describe, from the
// start of a run to the dump at its end, or with --replay the trace that
// stands in for them; vanterra-sim puts the linker on its virtual bus,
// vanterra-cli-sim behind the link-time libusb stand-in.
#include <memory>
#include <string>

#include "link/packet_trace.h"
#include "sim/cartridge.h"
#include "sim/flaky_contacts.h"
#include "sim/launcher_options.h"
#include "sim/linker.h"
#include "sim/trace_replay.h"

namespace sim {

class LinkerSetup {
 public:
  // `program` opens the replay's report lines on stderr.
  explicit LinkerSetup(std::string program) : program_(std::move(program)) {}
  LinkerSetup(const LinkerSetup&) = delete;
  LinkerSetup& operator=(const LinkerSetup&) = delete;

  // False with the reason in *error and the status the launcher exits with
  // in *status: kExitUsage for a cartridge the options cannot make,
  // kExitFailure for a trace file that cannot be written or replayed.
  bool build(const LauncherOptions& options, std::string* error, int* status);
  // The linker the program finds, the emulated one or the replay; null with
  // --no-linker.
  BulkDevice* pluggedIn();
  // The emulated linker (null with --replay), for a check.
  Linker* linker() { return linker_.get(); }
  // How long after the start it comes on the bus, in milliseconds.
  long plugAfterMs() const { return plugAfterMs_; }
  // Writes the --dump file. The run's `status`, or kExitFailure in place of
  // a success when the dump could not be written (with the reason in
  // *error): the caller must not trust a missing dump. With --replay: says
  // how the replay ended, and kExitReplayLeft unless the command followed
  // the trace to its end.
  int finish(int status, std::string* error);

 private:
  bool buildReplay(const std::string& path, std::string* error);
  void say(const std::string& line) const;

  std::string program_;
  bool noLinker_ = false;
  long plugAfterMs_ = 0;
  std::string dumpPath_;
  std::unique_ptr<Cartridge> cart_;
  std::unique_ptr<FlakyContacts> contacts_;  // in front of the cartridge, when dirty
  std::unique_ptr<Linker> linker_;           // after the cartridge it holds, so it goes first
  PacketTrace trace_;
  std::unique_ptr<TraceReplay> replay_;
};

}  // namespace sim
