// Flash ROM round trips: every cartridge size, every write mode, every Turbo
// Mode setting, checked on the cartridge's contents and the requests made.
#include "ops/backup_rom.h"
#include "ops/verify_rom.h"
#include "unit/flash_rom_fixture.h"

namespace {

// --- one round trip per cartridge size: Flash, then Backup and Verify ------

struct SizeCase {
  const char* preset;
  // The image is mbit * MBIT bytes, as large as the cartridge, so the dump can be compared with it
  // directly. With 4 that is 524288 bytes; with 32 it spans both chips.
  unsigned int mbit;
};

class FlashRoundTrip : public FlashRomTest, public ::testing::WithParamInterface<SizeCase> {};

// Backup and Verify run on the cartridge just flashed, without plugging it again, so each later
// step depends on the one before. That is why the flash and the backup are ASSERTs.
TEST_P(FlashRoundTrip, FlashedImageComesBackThroughBackupAndVerify) {
  const SizeCase c = GetParam();
  plug(c.preset);
  const Bytes image = makeImage(c.mbit * MBIT, 7 + c.mbit);
  const std::string romPath = makeFile("round.ngp", image);

  ASSERT_EQ(flash(romPath), Outcome::Done) << logText();
  EXPECT_TRUE(log.containsRun({"Flashing 'round.ngp'"}));
  EXPECT_TRUE(loggedPrefix("Wrote " + std::to_string(image.size()) + " bytes in "));
  EXPECT_EQ(lastLines(2), doneLines());
  EXPECT_EQ(cart().dump(), image);
  EXPECT_EQ(fe.progressTitles(),
            (std::vector<std::string>{"Erasing Cartridge", "Writing Cartridge", "Reading back"}));
  EXPECT_FALSE(fe.progressOpenNow());

  const std::string backupPath = path("back.ngp");
  // The answer has to be set before the operation runs, because backupRom asks for its file
  // through the frontend.
  fe.answerFile(backupPath);
  ASSERT_EQ(backupRom(fe), Outcome::Done) << logText();
  std::FILE* f = std::fopen(backupPath.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // One byte more than expected, so that a backup that is too long is noticed: fread would then
  // return size + 1 and the comparison fails. A short backup shrinks the buffer and fails too.
  Bytes back(image.size() + 1);
  back.resize(std::fread(back.data(), 1, back.size(), f));
  std::fclose(f);
  EXPECT_EQ(back, image);

  // Cleared so that the "Verified" line can only come from the run below. Verify gets the original
  // file, not the backup, so it checks the cartridge independently of what Backup wrote.
  log.clear();
  fe.answerFile(romPath);
  EXPECT_EQ(verifyRom(fe), Outcome::Done) << logText();
  EXPECT_TRUE(loggedPrefix("Verified " + std::to_string(image.size()) + " bytes in "));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlashRoundTrip,
                         ::testing::Values(SizeCase{"flash-4m", 4}, SizeCase{"flash-8m", 8},
                                           SizeCase{"flash-16m", 16}, SizeCase{"flash-2x16m", 32}),
                         [](const auto& info) { return std::to_string(info.param.mbit) + "mbit"; });

TEST_F(FlashRomTest, AsksForAnExistingRomFileWithoutProposingAName) {
  plug("flash-4m");
  ASSERT_EQ(flashImage(makeImage(4096, 1)), Outcome::Done);
  // An ASSERT, because the next line indexes the list and would read past its end if no question
  // had been asked.
  ASSERT_EQ(fe.fileQuestions().size(), 1u);
  const auto& q = fe.fileQuestions()[0];
  EXPECT_EQ(q.title, "Load a ROM");
  EXPECT_EQ(q.pattern, "*.{ngp,ngc,rom,bin}");
  EXPECT_EQ(q.mode, Frontend::FileMode::Existing);
  EXPECT_FALSE(q.presetGiven);
}

// Two ways to have no file: the chooser returns none, or the path cannot be opened. Both must end
// before the linker is used and before a progress bar opens.
TEST_F(FlashRomTest, NoFileChosenOrUnreadableFileTouchesNothing) {
  plug("flash-4m");
  const Bytes before = cart().dump();
  log.clear();
  EXPECT_EQ(flashRom(fe), Outcome::Failed);  // the chooser gives nothing
  EXPECT_EQ(log.lines(), std::vector<std::string>{"No file selected."});

  const std::string missing = path("missing.ngp");
  EXPECT_EQ(flash(missing), Outcome::Failed);
  // The whole log is compared, so this also requires that the first run's "No file selected." is
  // gone by now.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Failed to open '" + missing + "'",
                                                   "Reason: No such file or directory."}));
  EXPECT_TRUE(recorder.all().empty());
  EXPECT_TRUE(fe.progressTitles().empty());
  EXPECT_EQ(cart().dump(), before);
}

// --- every write mode and Turbo setting ------------------------------------

struct ModeCase {
  const char* name;
  unsigned int writeN;
  // The setting is what the user picks, turboFlag what should come of it. TURBO_AUTO is expected
  // to give 1 with the presets used here.
  unsigned char turboSetting;
  const char* preset;
  unsigned int romSize;
  unsigned char opcode;  // request the linker must see; OP_WRITE: byte cycles
  // Compared with the requests only where opcode is not OP_WRITE. For byte cycles it just tells
  // the turbo row from the plain one.
  unsigned char turboFlag;
};

class FlashModes : public FlashRomTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FlashModes, RoundTrip) {
  const ModeCase c = GetParam();
  // True for byte_turbo_on alone. It selects the simulator's timing and decides whether the "No
  // verification in turbo mode!" line must appear; packet modes with turbo on must not log it.
  const bool turboBytes = c.writeN == 1 && c.turboFlag == 1;
  plug(c.preset, turboBytes ? turboByteTiming() : sim::PresetOptions{});
  write_N = c.writeN;
  G_unlockBypassMode = c.turboSetting;
  const Bytes image = makeImage(c.romSize, c.writeN * 3 + c.turboSetting);

  ASSERT_EQ(flashImage(image), Outcome::Done) << logText();
  EXPECT_EQ(lastLines(2), doneLines());
  // The comparison covers the whole cartridge, so bytes past the end of a short image are checked
  // as well, such as those after 0x9000 on a 4 mbit chip.
  EXPECT_EQ(cart().dump(), expectedFlash(image, cart().romSize()));
  EXPECT_EQ(cart().chip(0)->mode(), sim::FlashMode::Read);

  if (c.opcode == OP_WRITE) {
    // Byte cycles are not counted as flash write requests, so none may appear. That the bytes
    // arrived is shown by the contents compared above.
    EXPECT_EQ(recorder.flashWrites(), 0u);
  } else {
    const auto sent = recorder.only(c.opcode);
    ASSERT_FALSE(sent.empty());
    // Equal counts mean that no other flash write opcode was mixed in.
    EXPECT_EQ(sent.size(), recorder.flashWrites());
    unsigned int carried = 0;
    for (const auto& r : sent) {
      EXPECT_EQ(r.turbo, c.turboFlag);
      carried += r.bytes;
    }
    // Every byte once, but for requests of 0xFF alone; only the last request
    // may carry padding.
    carried += static_cast<unsigned int>(erasedRequests(image, c.writeN, image.size()) * c.writeN);
    // The lower bound catches missing bytes, the upper one a request sent twice. In n32_off the
    // file ends one byte into a request of 32, so 31 bytes of padding are carried, just under the
    // limit.
    EXPECT_GE(carried, c.romSize);
    EXPECT_LT(carried - c.romSize, c.writeN);
  }
  EXPECT_EQ(logged("No verification in turbo mode!  Consider using verify mode after writing."),
            turboBytes);
}

// Byte-wise modes on a smaller image: each byte costs several exchanges.
const ModeCase kModes[] = {
    {"byte_turbo_off", 1, TURBO_OFF, "flash-4m", 0x9000, OP_WRITE, 0},
    {"byte_turbo_on", 1, TURBO_ON, "flash-4m", 0x9000, OP_WRITE, 1},
    {"n16_auto", 16, TURBO_AUTO, "flash-16m", 0x100000, OP_FLASH_WRITE_N, 1},
    {"n31_off", 31, TURBO_OFF, "flash-2x16m", CHIP_SPAN + 0x1001, OP_FLASH_WRITE_N, 0},
    {"n2_on", 2, TURBO_ON, "flash-4m", 0x80000, OP_FLASH_WRITE_N, 1},
    {"n32_off", 32, TURBO_OFF, "flash-2x16m", CHIP_SPAN + 0x1001, OP_FLASH_WRITE_32, 0},
    {"n32_auto", 32, TURBO_AUTO, "flash-8m", 0x100000, OP_FLASH_WRITE_32, 1},
    {"n64_on", 64, TURBO_ON, "flash-8m", 0x100000, OP_FLASH_WRITE64XN, 1},
    {"n192_auto", 192, TURBO_AUTO, "flash-2x16m", 4 * 0x100000, OP_FLASH_WRITE64XN, 1},
    {"n512_off", 512, TURBO_OFF, "flash-2x16m", 4 * 0x100000, OP_FLASH_WRITE64XN, 0},
    {"n512_on", 512, TURBO_ON, "flash-2x16m", 4 * 0x100000, OP_FLASH_WRITE64XN, 1},
    {"n1024_auto", 1024, TURBO_AUTO, "flash-16m", 0x200000, OP_FLASH_WRITE64XN, 1},
};

INSTANTIATE_TEST_SUITE_P(Modes, FlashModes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashRomTest, RequestsFollowTheOffsetsAndChipsOfTheFile) {
  plug("flash-2x16m");
  write_N = 16;
  ASSERT_EQ(flashImage(makeImage(CHIP_SPAN + 64, 3)), Outcome::Done);
  const auto sent = recorder.only(OP_FLASH_WRITE_N);
  // The exact count needs an image without a 16-byte request of 0xFF alone, since such requests
  // are not sent. Here it is 131076: 131072 for chip 0 and 4 for chip 1.
  ASSERT_EQ(sent.size(), (CHIP_SPAN + 64) / 16);
  for (size_t i = 0; i < sent.size(); ++i) {
    const unsigned int rom = static_cast<unsigned int>(i * 16);
    ASSERT_EQ(sent[i].offset, rom & CHIP_OFFSET_MASK) << i;
    ASSERT_EQ(sent[i].chip, rom >= CHIP_SPAN ? 1 : 0) << i;
    ASSERT_EQ(sent[i].bytes, 16u) << i;
  }
}

// A request size that does not divide a chip never spills past the chip's
// end (where its addresses wrap onto its first bytes) and never moves the
// start of chip 1.
TEST_F(FlashRomTest, RequestsNeverCrossTheEndOfChip0) {
  plug("flash-2x16m");
  // 67650 requests of 31 bytes reach 2097150, two short of the end of chip 0, so the next request
  // may carry only 2 bytes.
  write_N = 31;
  const Bytes image = makeImage(2 * CHIP_SPAN, 11);
  ASSERT_EQ(flashImage(image), Outcome::Done) << logText();
  EXPECT_EQ(cart().dump(), image);
  for (const auto& r : recorder.only(OP_FLASH_WRITE_N))
    ASSERT_LE(r.offset + r.bytes, CHIP_SPAN) << "chip " << int(r.chip);
  const auto sent = recorder.only(OP_FLASH_WRITE_N);
  const auto firstOnChip1 =
      std::find_if(sent.begin(), sent.end(), [](const auto& r) { return r.chip == 1; });
  // Without a request to chip 1 the iterator would be the end one, and reading its offset below
  // would be invalid.
  ASSERT_NE(firstOnChip1, sent.end());
  EXPECT_EQ(firstOnChip1->offset, 0u);
}

// --- Turbo Mode decision ----------------------------------------------------

struct TurboCase {
  const char* name;
  unsigned char setting;
  const char* preset;
  // Consecutive log lines, blank ones included. An empty list means that no line may start with
  // "Turbo Mode".
  std::vector<std::string> notice;
  unsigned char flag;
};

class FlashTurbo : public FlashRomTest, public ::testing::WithParamInterface<TurboCase> {};

TEST_P(FlashTurbo, NoticeAndFlag) {
  const TurboCase& c = GetParam();
  sim::PresetOptions all;
  all.unprotect = "0:0";  // keeps block 0 writable on official chips
  plug(c.preset, all);
  G_unlockBypassMode = c.setting;
  const Bytes image = makeImage(4096, 5);
  // The outcome is not looked at; only the notice and the flag in the requests matter here.
  flashImage(image);
  if (c.notice.empty()) {
    EXPECT_FALSE(loggedPrefix("Turbo Mode")) << logText();
  } else {
    EXPECT_TRUE(log.containsRun(c.notice)) << logText();
  }
  const auto sent = recorder.only(OP_FLASH_WRITE64XN);
  // Keeps the loop below from passing on an empty list. write_N is not set in this test, so its
  // value on entry must be one that is sent as 64xN packets.
  ASSERT_FALSE(sent.empty());
  for (const auto& r : sent) EXPECT_EQ(r.turbo, c.flag);
}

// Only the auto rows depend on the cartridge. A setting that is none of the three known values,
// such as 7, acts like off: no notice, flag 0.
const TurboCase kTurbo[] = {
    {"auto_85", TURBO_AUTO, "flash-4m", {"", "Turbo Mode ON for Solvane cartridge!", ""}, 1},
    {"auto_83", TURBO_AUTO, "flash-2x16m-83", {"", "Turbo Mode ON for Solvane cartridge!", ""}, 1},
    {"auto_official",
     TURBO_AUTO,
     "official-4m",
     {"", "Turbo Mode OFF for non-Solvane cartridge!", ""},
     0},
    {"on",
     TURBO_ON,
     "flash-4m",
     {"", "Turbo Mode forced ON!", "Verification is recommended!", ""},
     1},
    {"off", TURBO_OFF, "flash-4m", {}, 0},
    {"unknown_value", 7, "flash-4m", {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Settings, FlashTurbo, ::testing::ValuesIn(kTurbo),
                         [](const auto& info) { return std::string(info.param.name); });

// Official chips refuse unlock bypass: forcing Turbo Mode on them must never
// end in "Flashing done.", whatever the write mode. The blocks are all made
// writable so that the refusal of bypass is the only obstacle.
class ForcedTurboOnOfficial : public FlashRomTest,
                              public ::testing::WithParamInterface<unsigned int> {};

TEST_P(ForcedTurboOnOfficial, IsNeverReportedDone) {
  sim::PresetOptions writable;
  std::string all;
  // Builds "0:0,0:1,...,0:34", 35 entries, with a comma before each but the first.
  for (int b = 0; b < 35; ++b) all += (b ? ",0:" : "0:") + std::to_string(b);
  writable.unprotect = all;
  plug("official-16m", writable);
  write_N = GetParam();
  const Bytes image = makeImage(0x4000, 9);

  G_unlockBypassMode = TURBO_ON;
  EXPECT_EQ(flashImage(image), Outcome::Failed);
  EXPECT_FALSE(logged("Flashing done.")) << logText();
  EXPECT_TRUE(logged("Flashing aborted. Cart status unknown."));
  EXPECT_FALSE(fe.progressOpenNow());

  // The same cartridge takes the image without Turbo Mode.
  G_unlockBypassMode = TURBO_OFF;
  // The cartridge is not plugged again, so this also shows that the refused run leaves it in a
  // state from which a normal flash succeeds.
  EXPECT_EQ(flashImage(image), Outcome::Done) << logText();
  EXPECT_EQ(cart().dump(), expectedFlash(image, cart().romSize()));
}

// One value for each kind of write request: 1 for byte cycles, 7 for the N-byte request, 32 for
// the 32-byte one and 512 for 64xN packets.
INSTANTIATE_TEST_SUITE_P(WriteN, ForcedTurboOnOfficial, ::testing::Values(1u, 7u, 32u, 512u));

}  // namespace
