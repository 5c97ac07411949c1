/*
 * Holds one table row per cartridge operation and looks rows up by id or by command name.
 * runOperation finds the row, calls its function with the caller's front end and options, and
 * hands the Outcome back unchanged, with a trace note before and after. The lookups return
 * references or pointers into the one constant table, so callers neither copy nor free a row.
 */
#include "ops/operations.h"

#include <string>

#include "link/run_trace.h"
#include "ops/backup_rom.h"
#include "ops/cart_info.h"
#include "ops/doctor.h"
#include "ops/file_report.h"
#include "ops/flash_rom.h"
#include "ops/image_report.h"
#include "ops/peek_poke.h"
#include "ops/save_convert.h"
#include "ops/savegame_backup.h"
#include "ops/savegame_restore.h"
#include "ops/verify_rom.h"

namespace {

// Wording for the closing trace note; a value outside the listed cases falls through to "unknown".
const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done: return "done";
    case Outcome::Failed: return "failed";
    case Outcome::SaveDataDiffers: return "only the save data differ";
    case Outcome::FileLarger: return "the file is larger than the cartridge";
  }
  return "unknown";
}

// Rows must stay in the order of OperationId, since operation() uses the id as an index: Peek has
// the value 7 and is the eighth row. A row out of place would run another operation under that id,
// while findOperation() would still match by name.
const std::vector<Operation> OPERATIONS = {
    {OperationId::Info, "info", "identification of each chip, total size, ROM name", Asks::Nothing,
     CartUse::OwnDetection, reportCartInfo},
    {OperationId::Protect, "protect", "protection state of every block", Asks::Nothing,
     CartUse::OwnDetection, reportProtectedBlocks},
    {OperationId::Backup, "backup", "copy the whole cartridge into FILE", Asks::FileToWrite,
     CartUse::OwnDetection, backupRom},
    {OperationId::Verify, "verify", "compare the ROM image FILE with the cartridge",
     Asks::FileToRead, CartUse::OwnDetection, verifyRom},
    {OperationId::Flash, "flash", "erase the cartridge, write the ROM image FILE, read it back",
     Asks::FileToRead, CartUse::OwnDetection, flashRom},
    {OperationId::SaveBackup, "save-backup",
     "copy an official cartridge's save data into FILE (.ngf)", Asks::FileToWrite,
     CartUse::OwnDetection, backupSaveGame},
    {OperationId::SaveRestore, "save-restore", "write the save-game FILE back into the cartridge",
     Asks::FileToRead, CartUse::OwnDetection, restoreSaveGame},
    {OperationId::Peek, "peek", "read the byte at cartridge address ADDR", Asks::Address,
     CartUse::StartupDetection, peekByte},
    {OperationId::Poke, "poke", "write VALUE at ADDR as one bus cycle (no flash programming)",
     Asks::AddressAndValue, CartUse::StartupDetection, pokeByte},
    {OperationId::Identify, "identify",
     "header, checksums and known-dump verdict of the ROM image\nFILE (no linker needed)",
     Asks::FileToRead, CartUse::None, identifyFile},
    {OperationId::SaveConvert, "save-convert",
     "write the save file IN into OUT in the layout --to FORMAT\n(ours or an emulator's; no linker "
     "needed)",
     Asks::FileToReadThenFileToWrite, CartUse::None, convertSaveGame},
    {OperationId::Doctor, "doctor",
     "check the USB set-up, the linker and the cartridge's contacts,\nreading only (see --full, "
     "--report)",
     Asks::Nothing, CartUse::OwnConnection, checkUpLinker},
};

}  // namespace

const std::vector<Operation>& operations() { return OPERATIONS; }

// The index is not range-checked: an id without a row would read past the end of the table.
const Operation& operation(OperationId id) { return OPERATIONS[static_cast<std::size_t>(id)]; }

// The match is exact, case included, so "Info" finds nothing.
const Operation* findOperation(const std::string& name) {
  for (const Operation& op : OPERATIONS)
    if (name == op.name) return &op;
  return nullptr;
}

Outcome runOperation(OperationId id, Frontend& fe, const OperationOptions& options) {
  const Operation& op = operation(id);
  traceNote(std::string("operation: ") + op.name);
  const Outcome outcome = op.run(fe, options);
  traceNote(std::string("outcome: ") + outcomeName(outcome));
  return outcome;
}

// A Flash with readBack off gives false, as does every id other than these two.
bool doneProvesCart(OperationId id, const OperationOptions& options) {
  return id == OperationId::SaveRestore || (id == OperationId::Flash && options.readBack);
}
