#include "cli/commands.h"

#include "cart/cart_report.h"
#include "cart/cart_state.h"
#include "cli/session.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/backup_rom.h"
#include "ops/cart_info.h"
#include "ops/flash_rom.h"
#include "ops/image_report.h"
#include "ops/peek_poke.h"
#include "ops/savegame_backup.h"
#include "ops/savegame_restore.h"
#include "ops/verify_rom.h"

namespace {

// The report buttons have no result of their own: they did their job when a
// chip answered.
bool chipsFound() { return G_chipSize[0] + G_chipSize[1] > 0; }

// Peek and poke run no detection of their own: they go by what start-up
// found, since a read from no cartridge yields a made-up byte.
bool needsCart(const char* refusal) {
  if (chipsFound()) return true;
  printWindow("%s", refusal);
  return false;
}

bool runOperation(CliCommand command, Frontend& fe, unsigned int passes) {
  switch (command) {
    case CliCommand::Info:
      cartInfo();
      return chipsFound();
    case CliCommand::Protect:
      showCartAndProtectedBlocks();
      return chipsFound();
    case CliCommand::Backup: return backupRomPasses(fe, passes);
    case CliCommand::Verify: break;  // three outcomes: see verifyStatus
    case CliCommand::Flash: return flashRom(fe);
    case CliCommand::SaveBackup: return backupSaveGame(fe);
    case CliCommand::SaveRestore: return restoreSaveGame(fe);
    case CliCommand::Peek: return needsCart("No cartridge: nothing read.") && readByteOp(fe);
    case CliCommand::Poke: return needsCart("No cartridge: nothing written.") && writeByteOp(fe);
    case CliCommand::Identify: return identifyRomFile(fe);
  }
  return false;
}

// Verify tells an equal cartridge from one whose save data alone differ, and
// from one that holds only the first part of a larger file.
int verifyStatus(Frontend& fe) {
  switch (verifyRomOutcome(fe)) {
    case VerifyResult::Equal: return EXIT_OK;
    case VerifyResult::SaveDataDiffers: return EXIT_SAVE_DATA_DIFFERS;
    case VerifyResult::FileLarger:
      // The log says "Verified" for the part compared, as the GUI's does;
      // the status says the cartridge is not the file.
      printWindow("The file is larger than the cartridge: they are not equal.");
      break;
    case VerifyResult::Failed: break;
  }
  return EXIT_FAILED;
}

}  // namespace

bool detectsCart(CliCommand command) {
  return command != CliCommand::Peek && command != CliCommand::Poke;
}

int runCommand(CliCommand command, Frontend& fe, unsigned int passes) {
  const unsigned long failuresBefore = transferFailures();
  const int status = command == CliCommand::Verify       ? verifyStatus(fe)
                     : runOperation(command, fe, passes) ? EXIT_OK
                                                         : EXIT_FAILED;
  return transferFailures() == failuresBefore ? status : EXIT_FAILED;
}
