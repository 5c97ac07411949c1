#include "ops/operations.h"

#include "ops/backup_rom.h"
#include "ops/cart_info.h"
#include "ops/file_report.h"
#include "ops/flash_rom.h"
#include "ops/image_report.h"
#include "ops/peek_poke.h"
#include "ops/save_convert.h"
#include "ops/savegame_backup.h"
#include "ops/savegame_restore.h"
#include "ops/verify_rom.h"

namespace {

Outcome outcome(bool done) { return done ? Outcome::Done : Outcome::Failed; }

using Options = const OperationOptions&;

const std::vector<Operation> OPERATIONS = {
    {OperationId::Info, "info", "identification of each chip, total size, ROM name", Asks::Nothing,
     CartUse::OwnDetection, [](Frontend&, Options) { return outcome(cartInfo()); }},
    {OperationId::Protect, "protect", "protection state of every block", Asks::Nothing,
     CartUse::OwnDetection, [](Frontend& fe, Options) { return outcome(protectedBlocks(fe)); }},
    {OperationId::Backup, "backup", "copy the whole cartridge into FILE", Asks::FileToWrite,
     CartUse::OwnDetection, [](Frontend& fe, Options o) { return outcome(backupRom(fe, o)); }},
    {OperationId::Verify, "verify", "compare the ROM image FILE with the cartridge",
     Asks::FileToRead, CartUse::OwnDetection,
     [](Frontend& fe, Options) { return verifyRomOutcome(fe); }},
    {OperationId::Flash, "flash", "erase the cartridge, write the ROM image FILE, read it back",
     Asks::FileToRead, CartUse::OwnDetection,
     [](Frontend& fe, Options o) { return outcome(flashRom(fe, o)); }},
    {OperationId::SaveBackup, "save-backup",
     "copy an official cartridge's save data into FILE (.ngf)", Asks::FileToWrite,
     CartUse::OwnDetection, [](Frontend& fe, Options) { return outcome(backupSaveGame(fe)); }},
    {OperationId::SaveRestore, "save-restore", "write the save-game FILE back into the cartridge",
     Asks::FileToRead, CartUse::OwnDetection,
     [](Frontend& fe, Options) { return outcome(restoreSaveGame(fe)); }},
    {OperationId::Peek, "peek", "read the byte at cartridge address ADDR", Asks::Address,
     CartUse::StartupDetection, [](Frontend& fe, Options) { return outcome(readByteOp(fe)); }},
    {OperationId::Poke, "poke", "write VALUE at ADDR as one bus cycle (no flash programming)",
     Asks::AddressAndValue, CartUse::StartupDetection,
     [](Frontend& fe, Options) { return outcome(writeByteOp(fe)); }},
    {OperationId::Identify, "identify",
     "header, checksums and known-dump verdict of the ROM image\nFILE (no linker needed)",
     Asks::FileToRead, CartUse::None,
     [](Frontend& fe, Options o) { return outcome(identifyFile(fe, o)); }},
    {OperationId::SaveConvert, "save-convert",
     "write the save file IN into OUT in the layout --to FORMAT\n(ours or an emulator's; no linker "
     "needed)",
     Asks::FileToReadThenFileToWrite, CartUse::None,
     [](Frontend& fe, Options o) { return outcome(saveConvert(fe, o)); }},
};

}  // namespace

const std::vector<Operation>& operations() { return OPERATIONS; }

const Operation& operation(OperationId id) { return OPERATIONS[static_cast<std::size_t>(id)]; }

const Operation* findOperation(const std::string& name) {
  for (const Operation& op : OPERATIONS)
    if (name == op.name) return &op;
  return nullptr;
}
