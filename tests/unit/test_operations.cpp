// The table of operations, and the bytes each progress window counts towards
// (the terminal's bar shows a rate from them).
#include <string>
#include <vector>

#include "ops/backup_rom.h"
#include "ops/flash_rom.h"
#include "ops/operations.h"
#include "ops/verify_rom.h"
#include "rom_ops_fixture.h"

namespace {

using Titles = std::vector<std::string>;
using Totals = std::vector<unsigned long>;
constexpr unsigned int k4Mbit = 0x80000;

// The front ends reach an operation by its id (the GUI's buttons) or its
// name (the command line): both find the same entry.
TEST(OperationTable, EachEntryIsFoundByItsIdAndItsName) {
  for (const Operation& op : operations()) {
    EXPECT_EQ(&operation(op.id), &op) << op.name;
    EXPECT_EQ(findOperation(op.name), &op) << op.name;
  }
  EXPECT_EQ(findOperation("erase"), nullptr);
}

class PhaseTotals : public RomOpsTest {};

// A phase that moves bytes opens with their number, never more than the
// cartridge holds; an erase counts none.
TEST_F(PhaseTotals, EveryPhaseInBytesOpensWithItsSize) {
  insertCart("flash-4m");
  OperationOptions twice;
  twice.passes = 2;
  fe.answerFile(path("backup.ngp"));
  ASSERT_EQ(backupRom(fe, twice), Outcome::Done);
  EXPECT_EQ(fe.progressTitles(), (Titles{"Backing up a ROM", "Verifying read"}));
  EXPECT_EQ(fe.progressTotals(), (Totals{k4Mbit, k4Mbit}));

  // Larger than the cartridge: written as far as the cartridge goes, then failed.
  writeFile(path("large.ngp"), makeImage(k4Mbit + 0x1000, "LARGE       "));
  fe = ScriptedFrontend();
  fe.answerFile(path("large.ngp"));
  EXPECT_EQ(flashRom(fe), Outcome::Failed);
  EXPECT_EQ(fe.progressTitles(),
            (Titles{"Erasing Cartridge", "Writing Cartridge", "Reading back"}));
  EXPECT_EQ(fe.progressTotals(), (Totals{0, k4Mbit, k4Mbit}));

  writeFile(path("empty.ngp"), {});
  for (const char* file : {"large.ngp", "empty.ngp"}) {
    SCOPED_TRACE(file);
    fe = ScriptedFrontend();
    fe.answerFile(path(file));
    verifyRom(fe);
    EXPECT_EQ(fe.progressTitles(), (Titles{"Verifying a ROM"}));
    EXPECT_EQ(fe.progressTotals(), (Totals{std::string(file) == "empty.ngp" ? 0 : k4Mbit}));
  }
}

}  // namespace
