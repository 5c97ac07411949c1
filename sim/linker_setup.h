#pragma once
// The emulated cartridge and linker a launcher's options describe, from the
// start of a run to the dump at its end; vanterra-sim puts the linker on its
// virtual bus, vanterra-cli-sim behind the link-time libusb stand-in.
#include <memory>
#include <string>

#include "sim/cartridge.h"
#include "sim/flaky_contacts.h"
#include "sim/launcher_options.h"
#include "sim/launcher_trace.h"
#include "sim/linker.h"

namespace sim {

class LinkerSetup {
 public:
  LinkerSetup() = default;
  LinkerSetup(const LinkerSetup&) = delete;
  LinkerSetup& operator=(const LinkerSetup&) = delete;

  // False with the reason in *error and the status the launcher exits with
  // in *status: kExitUsage for a cartridge the options cannot make,
  // kExitFailure for a trace file that cannot be written.
  bool build(const LauncherOptions& options, std::string* error, int* status);
  // The linker the program finds; null with --no-linker.
  Linker* pluggedIn();
  // How long after the start it comes on the bus, in milliseconds.
  long plugAfterMs() const { return plugAfterMs_; }
  // Writes the --dump file. The run's `status`, or kExitFailure in place of
  // a success when the dump could not be written (with the reason in
  // *error): the caller must not trust a missing dump.
  int finish(int status, std::string* error);

 private:
  bool noLinker_ = false;
  long plugAfterMs_ = 0;
  std::string dumpPath_;
  std::unique_ptr<Cartridge> cart_;
  std::unique_ptr<FlakyContacts> contacts_;  // in front of the cartridge, when dirty
  std::unique_ptr<Linker> linker_;           // after the cartridge it holds, so it goes first
  PacketTrace trace_;
};

}  // namespace sim
