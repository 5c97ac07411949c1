// Backup Savegame against emulated cartridges: the file it writes, its
// refusals, and that a backup which did not complete leaves no file.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "link/packets.h"
#include "ops/savegame_backup.h"
#include "support/test_system.h"
#include "unit/savegame_fixture.h"

namespace {

using savetest::Bytes;

// Address and length are all a table has to state about a block. The bytes are compared with the
// cartridge dump at that address, so no case spells out data.
struct Expected {
  std::uint64_t addr, len;
};

// "savegame-" + six letters or digits + ".ngf".
bool isProposedName(const std::string& name) {
  // The size is checked first because compare() throws when its start lies beyond the string: 9 +
  // 6 + 4 = 19 characters, so position 15 exists by the time ".ngf" is looked for.
  if (name.size() != 19 || name.compare(0, 9, "savegame-") != 0 || name.compare(15, 4, ".ngf") != 0)
    return false;
  // Positions 9 to 14 hold the six random characters. The cast matters because isalnum is
  // undefined for a negative char.
  for (std::size_t i = 9; i < 15; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The cartridge bytes a block at console address `addr` must hold.
Bytes cartBytes(const Bytes& dump, std::uint64_t addr, std::uint64_t len) {
  // Chip 1's window starts at 0x800000 and lands at 0x200000 in the dump, right behind a 2 MiB
  // chip 0, so 0x9E0000 becomes 0x3E0000. On chip 0, 0x3F8000 becomes 0x1F8000. The chip 1 branch
  // holds only when chip 0 is 2 MiB.
  const std::size_t at = addr >= 0x800000 ? addr - 0x600000 : addr - 0x200000;
  return Bytes(dump.begin() + static_cast<long>(at), dump.begin() + static_cast<long>(at + len));
}

class SaveGameBackup : public CartFixture {
 protected:
  // A backup into save.ngf that fails, logs `lines` and leaves no file.
  void expectFailsWithoutFile(const std::vector<std::string>& lines) {
    fe.answerFile(path("save.ngf"));
    EXPECT_EQ(backupSaveGame(fe), Outcome::Failed);
    // The whole log is compared in order, so an unexpected extra message fails the test as much as
    // a missing one.
    EXPECT_EQ(log.lines(), lines);
    EXPECT_FALSE(fileExists(path("save.ngf")));
  }
};

TEST_F(SaveGameBackup, SixteenMbitOfficialCartGivesTheTwoBootBlockFile) {
  insertPreset("official-16m");
  // The old file is longer than the new one, 0x5000 bytes against 0x4030. Overwriting without
  // truncating would leave 0xFD0 bytes of 0xEE at the end and fail the comparison.
  const std::string file = offerFile("old.ngf", Bytes(0x5000, 0xEE));  // truncated, not appended to
  ASSERT_EQ(backupSaveGame(fe), Outcome::Done);

  const Bytes d = dump();
  // The length field covers the whole file: 0x10 for the file header plus twice 0x10 + 0x2000 for
  // the blocks gives 0x4030.
  Bytes expected = savetest::fileHeader(0x53, 2, 0x4030);
  for (std::uint64_t addr : {0x3F8000u, 0x3FA000u}) {
    const Bytes h = savetest::blockHeader(addr, 0x2000), data = cartBytes(d, addr, 0x2000);
    expected.insert(expected.end(), h.begin(), h.end());
    expected.insert(expected.end(), data.begin(), data.end());
  }
  // Checks the test's own arithmetic: the bytes put together here must be as long as the header
  // written into them claims.
  ASSERT_EQ(expected.size(), 0x4030u);
  EXPECT_EQ(readFile(file), expected);
  // The logged len leaves out the block headers: 0x10 + 2 * 0x2000 = 0x4010, while the file itself
  // is 0x4030 bytes long.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"version=0x53 blocks=0x2 len=0x4010",
                                                   "Save-game backup done.",
                                                   "Replaced the older file 'old.ngf'."}));
  ASSERT_EQ(fe.fileQuestions().size(), 1u);
  const auto& q = fe.fileQuestions()[0];
  EXPECT_EQ(q.title, "Select file for save-game backup");
  EXPECT_EQ(q.pattern, "*.{ngf}");
  EXPECT_EQ(q.mode, Frontend::FileMode::Create);
  EXPECT_TRUE(q.presetGiven);
  EXPECT_TRUE(isProposedName(q.preset)) << q.preset;
  // The proposed name is a suggestion. The user picked another file, so nothing may appear under
  // the proposed one.
  EXPECT_FALSE(fileExists(q.preset));
}

// One cartridge with the complete log a backup of it must give, and the blocks in the order they
// must stand in the file.
struct PresetCase {
  const char* preset;
  std::vector<std::string> lines;
  std::vector<Expected> blocks;
};

class SaveGameBackupPresets : public CartFixture,
                              public ::testing::WithParamInterface<PresetCase> {};

TEST_P(SaveGameBackupPresets, SavesEveryUnprotectedBlockChipZeroFirst) {
  const PresetCase& c = GetParam();
  insertPreset(c.preset);
  const std::string file = path("save.ngf");
  fe.answerFile(file);
  ASSERT_EQ(backupSaveGame(fe), Outcome::Done);
  EXPECT_EQ(log.lines(), c.lines);

  std::vector<savetest::Block> blocks;
  ASSERT_TRUE(savetest::parseSaveFile(readFile(file), &blocks));
  // An assertion rather than an expectation, because the loop below indexes both lists with the
  // same i.
  ASSERT_EQ(blocks.size(), c.blocks.size());
  const Bytes d = dump();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].addr, c.blocks[i].addr) << i;
    ASSERT_EQ(blocks[i].data.size(), c.blocks[i].len) << i;
    EXPECT_EQ(blocks[i].data, cartBytes(d, c.blocks[i].addr, c.blocks[i].len)) << i;
  }
}

const std::vector<std::string> kBungWarning = {"", "WARNING: This may be a Bung flash cart.",
                                               "  SaveGame backup will not work flash carts!", ""};

// In the logged len, 0x1C010 is 0x10 + 0x2000 + 0x2000 + 0x10000 + 0x8000. The two-chip cases list
// chip 0's blocks (0x3F....) before chip 1's (0x9E.... and up). The last case saves the same
// blocks as the one before it: the warning is extra output and does not stop the backup.
INSTANTIATE_TEST_SUITE_P(
    Official, SaveGameBackupPresets,
    ::testing::Values(
        PresetCase{"official-4m",
                   {"version=0x53 blocks=0x1 len=0x10010", "Save-game backup done."},
                   {{0x260000, 0x10000}}},
        PresetCase{"official-8m",
                   {"version=0x53 blocks=0x3 len=0x14010", "Save-game backup done."},
                   {{0x2E0000, 0x10000}, {0x2F8000, 0x2000}, {0x2FA000, 0x2000}}},
        PresetCase{
            "official-2x16m",
            {"version=0x53 blocks=0x4 len=0x1C010", "Save-game backup done."},
            {{0x3F8000, 0x2000}, {0x3FA000, 0x2000}, {0x9E0000, 0x10000}, {0x9F0000, 0x8000}}},
        PresetCase{
            "flash-warning",
            with(kBungWarning, {"version=0x53 blocks=0x4 len=0x1C010", "Save-game backup done."}),
            {{0x3F8000, 0x2000}, {0x3FA000, 0x2000}, {0x9E0000, 0x10000}, {0x9F0000, 0x8000}}}),
    [](const ::testing::TestParamInfo<PresetCase>& info) {
      // GoogleTest accepts letters, digits and underscores in a parameter name, so "official-4m"
      // has to become "official_4m".
      std::string n = info.param.preset;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

struct NoFileCase {
  const char* preset;
  std::vector<std::string> lines;
};

TEST_F(SaveGameBackup, NothingToSaveCreatesNoFile) {
  const std::vector<std::string> flashCart = {"", "Can't backup savegame from flash cart!",
                                              "  Back up entire game instead!", ""};
  // The flash cartridges are refused before the version line is logged. Without a cartridge the
  // backup gets as far as counting: zero blocks, and a len of 0x10 for the file header alone.
  const NoFileCase cases[] = {
      {"flash-16m", flashCart},
      {"flash-2x16m-83", flashCart},
      {"none",
       {"No cart detected!", "version=0x53 blocks=0x0 len=0x10", "No unprotected blocks to save!"}},
  };
  for (const NoFileCase& c : cases) {
    SCOPED_TRACE(c.preset);
    insertPreset(c.preset);
    expectFailsWithoutFile(c.lines);
  }
}

TEST_F(SaveGameBackup, NoChosenFileTouchesNothing) {
  insertPreset("official-16m");
  // Counted after the cartridge went in, so an equal count at the end means that the backup sent
  // no packet at all, not even to detect the cartridge.
  const long transfers = linker().packets();
  EXPECT_EQ(backupSaveGame(fe), Outcome::Failed);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"No file selected."});
  EXPECT_EQ(linker().packets(), transfers);
}

TEST_F(SaveGameBackup, AFileThatCannotBeCreatedIsReported) {
  insertPreset("official-16m");
  // The folder "missing" is never created, so opening the file fails. The version line still comes
  // first, which shows that the blocks are worked out before the file is opened.
  const std::string file = path("missing/save.ngf");
  fe.answerFile(file);
  EXPECT_EQ(backupSaveGame(fe), Outcome::Failed);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"version=0x53 blocks=0x2 len=0x4010",
                                                   "Couldn't open '" + file + "'",
                                                   "Reason: No such file or directory."}));
}

struct ReadFailure {
  const char* preset;
  int goodReads;
  std::vector<std::string> lines;
};

// A packet that did not arrive must never reach the file as stale bytes.
TEST_F(SaveGameBackup, AFailedPacketReadRemovesTheFile) {
  // A read fetches 64 bytes. Five good ones cover 0x140 bytes, so the sixth fails at 0x1F8140. In
  // the second case 256 reads cover both 0x2000-byte blocks of chip 0, and the next is at chip 1
  // offset 0x1E0000, which the backup's own line reports as cartridge address 0x200000 + 0x1E0000
  // = 0x3E0000.
  const ReadFailure cases[] = {
      {"official-16m",
       5,
       {"version=0x53 blocks=0x2 len=0x4010", "libusb_bulk_transfer fail (addr=0x1F8140)",
        "backupCartSaveGame: reading the cartridge at 0x1F8140 failed"}},
      {"official-2x16m",
       256,  // the first read of chip 1
       {"version=0x53 blocks=0x4 len=0x1C010", "libusb_bulk_transfer fail (addr=0x1E0000)",
        "backupCartSaveGame: reading the cartridge at 0x3E0000 failed"}},
  };
  for (const ReadFailure& c : cases) {
    SCOPED_TRACE(c.preset);
    insertPreset(c.preset);
    linker().addFault({sim::FaultKind::ShortReply, OP_READ64XN, c.goodReads, 1, 10, 0});
    expectFailsWithoutFile(c.lines);
  }
}

TEST_F(SaveGameBackup, AFailedFileWriteRemovesTheFile) {
  SKIP_WITHOUT(SystemFeature::FileSizeLimits);
  insertPreset("official-16m");
  fe.answerFile(path("save.ngf"));
  Outcome done;
  {
    // The second block's data occupy 0x2030 to 0x4030 of the file, so a limit of 0x3000 lets the
    // first block through and cuts the second. The inner scope keeps the limit to the backup
    // alone.
    FileSizeLimit limit(0x3000);
    done = backupSaveGame(fe);
  }
  EXPECT_EQ(done, Outcome::Failed);
  EXPECT_FALSE(fileExists(path("save.ngf")));
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "version=0x53 blocks=0x2 len=0x4010");
  // How much reached the file depends on stdio's buffer; the rest of the line does not.
  int written = -1;
  char rest[64] = "";
  // A result of 2 means that both the number and the tail were read. The width 63 leaves room for
  // the closing zero in rest.
  ASSERT_EQ(std::sscanf(log.lines()[1].c_str(), "save-game: wrote %d, but exptected %63[^\n]",
                        &written, rest),
            2)
      << log.lines()[1];
  EXPECT_LT(written, 8192);
  EXPECT_STREQ(rest, "8192 bytes");
}

TEST_F(SaveGameBackup, AFailureLeavesADeviceChosenAsTargetInPlace) {
  SKIP_WITHOUT(SystemFeature::DeviceFiles);
  insertPreset("official-16m");
  const std::string node = path("null-device");
  if (makeNullDevice(node) != 0) GTEST_SKIP() << "cannot make a device node";
  // Fails the very first read, so the backup takes its failure path, the one that removes a
  // regular file, with the device as its target.
  linker().addFault({sim::FaultKind::ShortReply, OP_READ64XN, 0, 1, 10, 0});
  fe.answerFile(node);
  EXPECT_EQ(backupSaveGame(fe), Outcome::Failed);
  // symlink_status looks at the node itself, so a link put in its place would not pass for the
  // device.
  EXPECT_TRUE(std::filesystem::is_character_file(std::filesystem::symlink_status(node)));
}

// The terminal's Ctrl-C, tested before each packet read and once after the
// last: the backup stops there and leaves no file. The GUI's front end never
// asks to stop.
TEST_F(SaveGameBackup, AStopBetweenReadsLeavesNoFile) {
  // Before the first read, between blocks 1 and 2 and 3 and 4, inside block
  // 3, and after the last read of 0x1C000 bytes.
  for (long reads : {0L, 0x80L, 0x500L, 0x200L, 0x700L}) {
    // At 64 bytes a read, 0x80 reads end block 1 (0x2000 bytes), 0x200 reads reach 0x8000 inside
    // block 3, 0x500 reads end block 3 (0x14000) and 0x700 reads are the whole 0x1C000.
    SCOPED_TRACE(reads);
    insertPreset("official-2x16m");
    fe = ScriptedFrontend();
    // The first test comes before the first read, so the test that follows `reads` reads is number
    // reads + 1.
    fe.stopAtTest(reads + 1);
    // The linker's counter runs on from one round to the next, so the check uses the difference.
    const long readsBefore = linker().commands(OP_READ64XN);
    expectFailsWithoutFile({"version=0x53 blocks=0x4 len=0x1C010", "Save-game backup cancelled."});
    EXPECT_EQ(linker().commands(OP_READ64XN) - readsBefore, reads);
  }
}

// Random numbers from a list, then the last one for ever.
RandomSource sequence(std::vector<unsigned int> values) {
  // The position sits behind a shared pointer, so copies of the returned function go on through
  // one sequence instead of each starting again.
  auto at = std::make_shared<std::size_t>(0);
  // The index stops at the last element. The list must not be empty: size() - 1 would wrap round
  // and the index would run past the end.
  return [values, at] { return values[*at < values.size() - 1 ? (*at)++ : *at]; };
}

TEST_F(SaveGameBackup, ProposedNamesSkipTakenOnesAndGiveUpInTime) {
  const std::vector<unsigned int> firstA = {0, 0, 0, 0, 0, 0, 1};  // "AAAAAA", then "BBBBBB"
  EXPECT_EQ(proposeSaveGameName(path(""), sequence(firstA)), "savegame-AAAAAA.ngf");
  writeFile(path("savegame-AAAAAA.ngf"), {});
  EXPECT_EQ(proposeSaveGameName(path(""), sequence(firstA)), "savegame-BBBBBB.ngf");
  // 61 is the last character, 62 wraps to the first.
  EXPECT_EQ(proposeSaveGameName(path(""), sequence({25, 26, 51, 52, 61, 62})),
            "savegame-Zaz09A.ngf");

  // A dangling link is a name in use too.
  if (!caseRunsWith(SystemFeature::SymbolicLinks, "a dangling link")) return;
  // With this link both names the source below can produce are taken: one by a file, one by a link
  // to nothing.
  ASSERT_EQ(makeSymlink("nowhere", path("savegame-BBBBBB.ngf")), 0);
  int calls = 0;
  // Six calls give 0 and the next six give 1, so the tries alternate between "AAAAAA" and "BBBBBB"
  // and never find a free name.
  const RandomSource counting = [&calls] { return static_cast<unsigned int>(calls++ / 6 % 2); };
  EXPECT_EQ(proposeSaveGameName(path(""), counting), "");
  EXPECT_LE(calls, 6 * 1000);  // a bounded number of tries
}

}  // namespace
