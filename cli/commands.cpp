#include "cli/commands.h"

#include "cli/session.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/cart_detection.h"

namespace {

// Peek and poke run no detection of their own: they go by what start-up
// found, since a read from no cartridge yields a made-up byte.
bool cartPresent(const Operation& op) {
  if (op.cart != CartUse::StartupDetection || chipsFound()) return true;
  printWindow(op.asks == Asks::Address ? "No cartridge: nothing read."
                                       : "No cartridge: nothing written.");
  return false;
}

// Verify tells an equal cartridge from one whose save data alone differ, and
// from one that holds only the first part of a larger file.
int exitStatus(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done: return EXIT_OK;
    case Outcome::SaveDataDiffers: return EXIT_SAVE_DATA_DIFFERS;
    case Outcome::FileLarger:
      // The log says "Verified" for the part compared, as the GUI's does;
      // the status says the cartridge is not the file.
      printWindow("The file is larger than the cartridge: they are not equal.");
      break;
    case Outcome::Failed: break;
  }
  return EXIT_FAILED;
}

}  // namespace

int runCommand(OperationId command, Frontend& fe, const OperationOptions& options) {
  const Operation& op = operation(command);
  const unsigned long failuresBefore = transferFailures();
  const int status = cartPresent(op) ? exitStatus(runOperation(command, fe, options)) : EXIT_FAILED;
  const unsigned long failed = transferFailures() - failuresBefore;
  if (failed == 0) return status;
  if (status != EXIT_OK || !doneProvesCart(command, options)) return EXIT_FAILED;
  printWindow("%lu %s failed on the way; the cartridge read back as it should.", failed,
              failed == 1 ? "transfer" : "transfers");
  return status;
}
