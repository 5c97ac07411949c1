#include "cli/commands.h"

#include "cart/cart_report.h"
#include "cart/cart_state.h"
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

bool runOperation(CliCommand command, Frontend& fe) {
  switch (command) {
    case CliCommand::Info:
      cartInfo();
      return chipsFound();
    case CliCommand::Protect:
      showProtectedBlocks();
      return chipsFound();
    case CliCommand::Backup: return backupRom(fe);
    case CliCommand::Verify: return verifyRom(fe);
    case CliCommand::Flash: return flashRom(fe);
    case CliCommand::SaveBackup: return backupSaveGame(fe);
    case CliCommand::SaveRestore: return restoreSaveGame(fe);
    case CliCommand::Peek: return readByteOp(fe);
    case CliCommand::Poke: return writeByteOp(fe);
    case CliCommand::Identify: return identifyRomFile(fe);
  }
  return false;
}

}  // namespace

bool runCommand(CliCommand command, Frontend& fe) {
  const unsigned long failuresBefore = transferFailures();
  const bool done = runOperation(command, fe);
  return done && transferFailures() == failuresBefore;
}
