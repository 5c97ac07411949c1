// The command line shows the cartridge once per command, from the command's
// one detection: the operation's own where it has one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cart/cart_report.h"
#include "cart/detect.h"
#include "cli/commands.h"
#include "cli/terminal_frontend.h"
#include "ops/operations.h"
#include "support/emulated_cart_test.h"

namespace {

class CliDetection : public EmulatedCartTest {
 protected:
  // Matches whole lines only, so a line with extra text before or after counts as zero. The log is
  // cleared per command, which makes the result a count for one command.
  long count(const std::string& line) const {
    const auto& lines = log.lines();
    return std::count(lines.begin(), lines.end(), line);
  }
};

TEST_F(CliDetection, EachCommandDetectsOnceAndShowsTheCartOnce) {
  struct Case {
    OperationId command;
    std::string file;
    std::vector<unsigned int> numbers;
  };
  // The dump comes from the inserted cartridge itself, so the file that Verify and Flash are given
  // later holds this cartridge's own data.
  ASSERT_TRUE(insert("official-4m"));
  std::string error;
  ASSERT_TRUE(emu->cart().dumpToFile(path("cart.ngp"), &error)) << error;
  // In order: the save-game restored is the one backed up just before.
  const std::vector<Case> cases = {
      {OperationId::Info, "", {}},
      {OperationId::Protect, "", {}},
      {OperationId::Backup, path("backup.ngp"), {}},
      {OperationId::Verify, path("cart.ngp"), {}},
      {OperationId::Flash, path("cart.ngp"), {}},
      {OperationId::SaveBackup, path("save.ngf"), {}},
      {OperationId::SaveRestore, path("save.ngf"), {}},
      {OperationId::Peek, "", {0x24}},
      {OperationId::Poke, "", {0x60000, 0xF0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    // Log and bus record start empty for each command, and recording begins before the startup
    // detection below, so a detection made here and one made inside runCommand() add up in the
    // same counts.
    log.clear();
    emu->bus().clear();
    emu->bus().record(true);
    TerminalFrontend fe(c.file, c.numbers, nullptr);
    // Only commands marked StartupDetection get this call. For an operation that detects by itself
    // it would add a second autoselect entry, and the count below would be 2.
    if (operation(c.command).cart == CartUse::StartupDetection) showCartInfo();
    runCommand(c.command, fe);
    emu->bus().record(false);

    // Writing 0x90 to 0x5555 ends the autoselect sequence, so counting that write on chip 0 counts
    // the detections.
    const std::vector<BusCycle> writes = emu->bus().writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), busWrite(0, 0x5555, 0x90)), 1)
        << "autoselect entries of chip 0";
    for (const char* line :
         {"Chip #0 info:", "  ManufID  = 0x98", "  DeviceID = 0xAB", "  FactoryProt = 0x81",
          "4mbit cart detected.", "ROM name: 'VANTERRA DEM'"}) {
      EXPECT_EQ(count(line), 1) << line;
    }
  }
}

}  // namespace
