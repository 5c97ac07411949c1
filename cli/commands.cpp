#include "cli/commands.h"

#include "cart/cart_report.h"
#include "cart/cart_state.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/backup_rom.h"
#include "ops/flash_rom.h"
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
      showCartInfo();
      return chipsFound();
    case CliCommand::Protect:
      showProtectedBlocks();
      return chipsFound();
    case CliCommand::Backup: return backupRomPasses(fe, passes);
    case CliCommand::Verify: return verifyRom(fe);
    case CliCommand::Flash: return flashRom(fe);
    case CliCommand::SaveBackup: return backupSaveGame(fe);
    case CliCommand::SaveRestore: return restoreSaveGame(fe);
    case CliCommand::Peek: return needsCart("No cartridge: nothing read.") && readByteOp(fe);
    case CliCommand::Poke: return needsCart("No cartridge: nothing written.") && writeByteOp(fe);
  }
  return false;
}

}  // namespace

bool detectsCart(CliCommand command) {
  return command != CliCommand::Peek && command != CliCommand::Poke;
}

bool runCommand(CliCommand command, Frontend& fe, unsigned int passes) {
  const unsigned long failuresBefore = transferFailures();
  const bool done = runOperation(command, fe, passes);
  return done && transferFailures() == failuresBefore;
}
