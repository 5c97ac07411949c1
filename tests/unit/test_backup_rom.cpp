// Backup ROM against the emulated linker and cartridge.

#include <filesystem>

#include "link/chip_address.h"
#include "link/packets.h"
#include "ops/backup_rom.h"
#include "ops/verify_rom.h"
#include "rom_ops_fixture.h"
#include "support/test_system.h"

namespace {

using Lines = std::vector<std::string>;
// The bytes one read request covers, used to work out how many requests a backup makes: the
// 0x80000 bytes of a 4 Mbit cartridge take 64. Later tests write that 64 out as a number, so a
// change here has to reach them too.
constexpr unsigned int kRequest = 8192;

// bytes and mbit give the same size in two units and must agree: 0x80000 * 8 / 0x100000 = 4. Both
// count the whole cartridge, so the two-chip preset has 32.
struct PresetCase {
  const char* preset;
  unsigned int bytes;
  int mbit;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PresetCase.
void PrintTo(const PresetCase& c, std::ostream* os) { *os << c.preset; }

// GoogleTest takes only letters, digits and underscores in a parameter name, so "official-2x16m"
// becomes "official_2x16m". The results must also stay unique within the suite.
std::string presetName(const ::testing::TestParamInfo<PresetCase>& info) {
  std::string name = info.param.preset;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

// The last entry alone reaches past the first chip: of its 512 requests, 256 go to chip 0 and 256
// to chip 1. Without it the change of chip would go untested here.
const PresetCase kOfficialPresets[] = {
    {"official-4m", 0x80000, 4},
    {"official-8m", 0x100000, 8},
    {"official-16m", 0x200000, 16},
    {"official-2x16m", 0x400000, 32},
};

class BackupRomPresetTest : public RomOpsTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(BackupRomPresetTest, BacksUpTheLoadedImageThatThenVerifies) {
  const PresetCase& c = GetParam();
  const std::vector<unsigned char> image = makeImage(c.bytes, "MY GAME     ");
  insertWithImage(c.preset, image);
  const std::string file = path("backup.ngp");
  // The answer has to be in place before the run; with none, the operation ends with "No file
  // selected.", as NoFileChosen shows.
  fe.answerFile(file);

  EXPECT_EQ(backupRom(fe), Outcome::Done);

  EXPECT_TRUE(readFile(file) == image) << "the backup differs from the cartridge";
  EXPECT_EQ(lines(), (Lines{std::to_string(c.mbit) + "mbit cart detected.",
                            "ROM name: 'MY GAME     '", "Backing up ROM to 'backup.ngp'",
                            "Backup done. Wrote " + std::to_string(c.bytes) + " bytes."}));
  ASSERT_EQ(fe.fileQuestions().size(), 1u);
  const ScriptedFrontend::FileQuestion& q = fe.fileQuestions()[0];
  EXPECT_EQ(q.title, "Select file for backup");
  EXPECT_EQ(q.pattern, "*.{ngp,ngc,rom,bin}");
  EXPECT_EQ(q.mode, Frontend::FileMode::Create);
  EXPECT_TRUE(q.presetGiven);
  // The log quotes the ROM name with its padding, but the suggested file name drops the trailing
  // spaces.
  EXPECT_EQ(q.preset, "MY GAME.ngp");
  EXPECT_EQ(fe.progressTitles(), (Lines{"Backing up a ROM"}));

  // 8192 bytes per request, chip 1 from cartridge address 0x200000 on; one
  // event round per request, the bar one request behind.
  const std::vector<ReadRequest> made = reads();
  // These two must stop the test on a mismatch, because the loop below indexes both lists by
  // request number.
  ASSERT_EQ(made.size(), c.bytes / kRequest);
  ASSERT_EQ(fe.fractions().size(), made.size() + 1);
  EXPECT_EQ(fe.eventRounds(), static_cast<long>(made.size()));
  EXPECT_EQ(fe.fractions()[0], 0.0f);
  for (unsigned int i = 0; i < made.size(); ++i) {
    const unsigned int address = i * kRequest;
    EXPECT_EQ(made[i].chip, address >= CHIP_SPAN ? 1 : 0) << i;
    EXPECT_EQ(made[i].offset, address & CHIP_OFFSET_MASK) << i;
    EXPECT_EQ(made[i].bytes, kRequest) << i;
    // Request 0 is singled out because i - 1 would wrap around as an unsigned number. On a 4 Mbit
    // cartridge requests 0 and 1 both show 0, request 2 shows 8192 / 524288, and the last one
    // shows 62 / 64, so the bar ends short of full.
    const float shown = i == 0 ? 0.0f : static_cast<float>((i - 1) * kRequest) / c.bytes;
    EXPECT_FLOAT_EQ(fe.fractions()[i + 1], shown) << i;
  }

  // lines() is compared whole below, so the backup's own lines have to go first. The file answer
  // is given anew for the second operation.
  log.clear();
  recorder.clear();
  fe.answerFile(file);
  EXPECT_EQ(verifyRom(fe), Outcome::Done);
  EXPECT_EQ(lines(), (Lines{"Verifying 'backup.ngp'", timingLine(c.bytes)}));
}

INSTANTIATE_TEST_SUITE_P(Official, BackupRomPresetTest, ::testing::ValuesIn(kOfficialPresets),
                         presetName);

class BackupRomTest : public RomOpsTest {};

// A file name is ready, yet the chooser must not open: detection comes first and its failure ends
// the run before any file is made.
TEST_F(BackupRomTest, NoCartridgeEndsAfterDetection) {
  insertCart("none");
  fe.answerFile(path("empty.ngp"));
  EXPECT_EQ(backupRom(fe), Outcome::Failed);
  EXPECT_EQ(lines(), (Lines{"No cart detected!"}));
  EXPECT_TRUE(fe.fileQuestions().empty());
  EXPECT_TRUE(fe.progressTitles().empty());
  EXPECT_FALSE(fileExists(path("empty.ngp")));
}

// No answer is given to the front end, so the chooser yields no file. The run must end there,
// before a progress bar opens or a read request is made.
TEST_F(BackupRomTest, NoFileChosen) {
  insertCart("official-4m");
  EXPECT_EQ(backupRom(fe), Outcome::Failed);
  EXPECT_EQ(linesFrom("No file selected."), (Lines{"No file selected."}));
  EXPECT_TRUE(fe.progressTitles().empty());
  EXPECT_TRUE(reads().empty());
}

// The parent folder is missing, so creating the file fails. That has to show before the first
// read, not after a whole copy.
TEST_F(BackupRomTest, FileThatCannotBeCreated) {
  insertCart("official-4m");
  const std::string file = path("no-such-dir/backup.ngp");
  fe.answerFile(file);
  EXPECT_EQ(backupRom(fe), Outcome::Failed);
  EXPECT_EQ(linesFrom("Can't open file!"),
            (Lines{"Can't open file!", "Could not create '" + file + "'.",
                   "Reason: No such file or directory."}));
  EXPECT_TRUE(fe.progressTitles().empty());
  EXPECT_TRUE(reads().empty());
}

// Cancel in event round k: request k is still made, then the copy stops and
// the file that existed before is as it was, which the log says. Round 64 is the last request of a
// 4 Mbit cartridge: a backup cancelled after its last read is no backup.
TEST_F(BackupRomTest, CancelLeavesNoFile) {
  for (long k : {1L, 2L, 40L, 64L}) {
    SCOPED_TRACE(k);
    insertCart("official-4m");
    // reads() is compared with k below, so requests from the earlier rounds of this loop must not
    // be counted.
    recorder.clear();
    ScriptedFrontend user;
    const std::string file = path("cancelled.ngp");
    // Three known bytes stand in for an older backup; finding them unchanged afterwards shows that
    // the run did not write over the target before it was complete.
    writeFile(file, {1, 2, 3});
    user.answerFile(file);
    user.cancelAtEventRound(k);

    EXPECT_EQ(backupRom(user), Outcome::Failed);

    EXPECT_EQ(reads().size(), static_cast<std::size_t>(k));
    EXPECT_EQ(readFile(file), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(
        linesFrom("Backing up ROM to 'cancelled.ngp'"),
        (Lines{"Backing up ROM to 'cancelled.ngp'", "Backup aborted. Deleting the backup file.",
               "Kept the older file 'cancelled.ngp' as it was."}));
    EXPECT_FALSE(user.progressOpenNow());
  }
}

// A failed exchange anywhere ends the backup without a file: in detection
// before the chooser opens, in the copy with the partial file deleted.
TEST_F(BackupRomTest, TransferFaultsLeaveNoFile) {
  for (const LinkFault& fault : linkFaults()) {
    SCOPED_TRACE(fault.what);
    insertCart("official-4m");
    arm(fault);
    ScriptedFrontend user;
    const std::string file = path("faulty.ngp");
    user.answerFile(file);

    EXPECT_EQ(backupRom(user), Outcome::Failed);

    EXPECT_FALSE(fileExists(file));
    EXPECT_TRUE(log.containsRun(fault.lines));
    // A fault in the copy ends with two lines, the receive error and the clean-up. One in
    // detection ends with a single line, as there is no backup file to delete yet.
    Lines tail = {"Wut?! usb recv error..", "Backup aborted. Deleting the backup file."};
    if (fault.inDetection) tail = {kDetectionFailed};
    const Lines all = lines();
    // Guards the iterator arithmetic below: with fewer lines than the tail, it would step back
    // past the beginning.
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(Lines(all.end() - static_cast<long>(tail.size()), all.end()), tail);
    EXPECT_EQ(user.fileQuestions().empty(), fault.inDetection);
    EXPECT_FALSE(user.progressOpenNow());
  }
}

// A disk that refuses the data: the backup must not claim success.
// A short packet leaves the rest of its request's packets in the linker; the
// run goes on with its own replies, not those.
TEST_F(BackupRomTest, TheRunGoesOnCorrectlyAfterAShortPacket) {
  const std::vector<unsigned char> image = makeImage(0x80000, "MY GAME     ");
  insertWithImage("official-4m", image);
  // The fault has to be used up by the first run, since the second one, on the same linker, is
  // expected to end with Done.
  linker().addFault({sim::FaultKind::ShortReply, OP_READ64XN, 2, 1, 20, 5});
  fe.answerFile(path("first.ngp"));
  EXPECT_EQ(backupRom(fe), Outcome::Failed);
  EXPECT_FALSE(fileExists(path("first.ngp")));

  log.clear();
  fe.answerFile(path("second.ngp"));
  EXPECT_EQ(backupRom(fe), Outcome::Done);
  EXPECT_TRUE(readFile(path("second.ngp")) == image) << "the backup differs from the cartridge";
  EXPECT_EQ(lines(), (Lines{"4mbit cart detected.", "ROM name: 'MY GAME     '",
                            "Backing up ROM to 'second.ngp'", "Backup done. Wrote 524288 bytes."}));
}

TEST_F(BackupRomTest, DeviceThatRefusesWritesIsReportedAndLeftAlone) {
  SKIP_WITHOUT(SystemFeature::DeviceFiles);
  insertCart("official-4m");
  const std::string file = path("full.ngp");
  // Writes to /dev/full fail with "No space left on device", which gives a full disk without
  // filling one. The link puts it behind an ordinary name in the scratch folder.
  ASSERT_EQ(makeSymlink("/dev/full", file), 0);
  fe.answerFile(file);

  EXPECT_EQ(backupRom(fe), Outcome::Failed);

  EXPECT_EQ(
      linesFrom("Backing up ROM to 'full.ngp'"),
      (Lines{"Backing up ROM to 'full.ngp'", "Could not write to 'full.ngp'.",
             "Reason: No space left on device.", "Backup aborted. Deleting the backup file."}));
  // This looks at the device itself, not at the link: clean-up that followed the link could remove
  // it when run with enough rights.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"))
      << "a device chosen as the target must survive";
}

TEST_F(BackupRomTest, FullDiskDeletesThePartialFile) {
  SKIP_WITHOUT(SystemFeature::FileSizeLimits);
  insertCart("official-4m");
  const std::string file = path("partial.ngp");
  fe.answerFile(file);
  // Declared outside the block so that it outlives the limit, and set to the outcome that the
  // check below rejects.
  Outcome result = Outcome::Done;
  {
    // 20000 bytes lie between two requests (16384) and three (24576), so the copy fails after part
    // of the data and leaves a partial file to delete.
    FileSizeLimit limit(20000);
    // Without a working limit the whole image would fit and the backup would succeed, so there is
    // nothing to test.
    ASSERT_TRUE(limit.ok());
    result = backupRom(fe);
  }
  EXPECT_EQ(result, Outcome::Failed);
  EXPECT_EQ(linesFrom("Backing up ROM to 'partial.ngp'"),
            (Lines{"Backing up ROM to 'partial.ngp'", "Could not write to 'partial.ngp'.",
                   "Reason: File too large.", "Backup aborted. Deleting the backup file."}));
  EXPECT_FALSE(fileExists(file));
}

}  // namespace

namespace {

// A backup that reads the cartridge `passes` times.
OperationOptions readingTimes(unsigned int passes) {
  OperationOptions options;
  options.passes = passes;
  return options;
}

// Reads compared: a byte that reads differently on a later read (a dirty
// contact) fails the backup with its address, and no file is kept.
TEST_F(BackupRomTest, ReadsThatDifferFailWithTheFirstAddress) {
  const struct {
    unsigned int passes;
    // Each read of the cartridge takes 64 requests, and address 0x4123 falls in the third of them
    // (0x4000 to 0x5FFF). The second read therefore meets it in request 67 and the third in
    // request 131.
    std::size_t flakyRequest;  // counted over all reads; 0: none
    const char* readLine;      // the read that differs
  } cases[] = {
      {2, 64 + 3, "Read 2 differs from the first at address 0x004123 (0x5A, then 0xA5)."},
      {3, 128 + 3, "Read 3 differs from the first at address 0x004123 (0x5A, then 0xA5)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passes);
    insertCart("official-4m");
    emu->chip(0).poke(0x4123, 0x5A);
    // In the flaky request the byte reads otherwise; right after, as before.
    onReadRequest = [&](std::size_t count) {
      if (count == c.flakyRequest) emu->chip(0).poke(0x4123, 0xA5);
      if (count == c.flakyRequest + 1) emu->chip(0).poke(0x4123, 0x5A);
    };
    const std::string file = path("flaky.ngp");
    writeFile(file, {1, 2, 3});
    ScriptedFrontend user;
    user.answerFile(file);

    EXPECT_EQ(backupRom(user, readingTimes(c.passes)), Outcome::Failed);

    Lines expected = {
        "Backing up ROM to 'flaky.ngp'",
        "Reading the cartridge again to compare (read 2 of " + std::to_string(c.passes) + ")."};
    // With three passes the second read agrees and the run goes on, so its announcement is
    // followed by that of the third.
    if (c.passes == 3) expected.push_back("Reading the cartridge again to compare (read 3 of 3).");
    expected.insert(
        expected.end(),
        {c.readLine,
         "The cartridge does not read the same twice: clean its contacts and try again.",
         "Backup aborted. Deleting the backup file.",
         "Kept the older file 'flaky.ngp' as it was."});
    EXPECT_EQ(linesFrom("Backing up ROM to 'flaky.ngp'"), expected);
    // The run stops at the request that differs and leaves the rest of that read undone: 67
    // requests of 128, or 131 of 192.
    EXPECT_EQ(reads().size(), c.flakyRequest);
    EXPECT_EQ(readFile(file), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_FALSE(user.progressOpenNow());
  }
}

TEST_F(BackupRomTest, ReadsThatAgreeMakeTheBackup) {
  const std::vector<unsigned char> image = makeImage(0x80000, "MY GAME     ");
  insertWithImage("official-4m", image);
  const std::string file = path("twice.ngp");
  fe.answerFile(file);

  EXPECT_EQ(backupRom(fe, readingTimes(2)), Outcome::Done);

  EXPECT_TRUE(readFile(file) == image);
  EXPECT_EQ(
      linesFrom("Backing up ROM to 'twice.ngp'"),
      (Lines{"Backing up ROM to 'twice.ngp'",
             "Reading the cartridge again to compare (read 2 of 2).",
             "Backup done. Wrote 524288 bytes.", "All 2 reads of the cartridge were the same."}));
  // Two reads of 64 requests each. The byte count in the log is still that of one image, as the
  // second read only compares.
  EXPECT_EQ(reads().size(), 128u);
  EXPECT_EQ(fe.progressTitles(), (Lines{"Backing up a ROM", "Verifying read"}));
  EXPECT_FALSE(fe.progressOpenNow());
}

// A cancel during the comparing read is a cancel of the backup.
TEST_F(BackupRomTest, CancelWhileComparingLeavesNoFile) {
  insertCart("official-4m");
  ScriptedFrontend user;
  const std::string file = path("cancelled.ngp");
  user.answerFile(file);
  user.cancelAtEventRound(5, 1);

  EXPECT_EQ(backupRom(user, readingTimes(2)), Outcome::Failed);

  EXPECT_FALSE(fileExists(file));
  // The cancel falls in the fifth round of the second read: the first read is complete with 64
  // requests, and the fifth comparing request is still made.
  EXPECT_EQ(reads().size(), 64u + 5u);
  // No line about an older file follows here, because none existed before the run.
  EXPECT_EQ(lines().back(), "Backup aborted. Deleting the backup file.");
}

}  // namespace
