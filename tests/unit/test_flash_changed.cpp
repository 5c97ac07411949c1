// Flash ROM's changed-only flash: only the blocks that differ are erased and
// written, the rest of the cartridge is left as it is; and in every flash
// the requests and bytes that the erase already left as 0xFF are not sent.
#include <algorithm>

#include "unit/flash_rom_fixture.h"

namespace {

constexpr unsigned int BLOCK = 0x10000;  // a main block

Bytes changedAt(Bytes image, const std::vector<unsigned int>& addresses) {
  for (unsigned int a : addresses) image[a] ^= 0x5A;
  return image;
}

class FlashChangedTest : public FlashRomTest {
 protected:
  // A cartridge holding `contents`, to be flashed changed-only.
  void plugHolding(const std::string& preset, const Bytes& contents,
                   const sim::PresetOptions& options = {}) {
    plug(preset, options);
    std::string error;
    ASSERT_TRUE(cart().loadRom(contents, &error)) << error;
    flashOptions.changedOnly = true;
  }
  long blockErases(int chip) { return cart().chip(chip)->counters().blockErases; }
  long chipErases() {
    long n = 0;
    for (int chip = 0; chip < 2; ++chip)
      if (cart().chip(chip)) n += cart().chip(chip)->counters().chipErases;
    return n;
  }
};

// --- a few blocks changed, in every write mode, on both chips ---------------

struct ModeCase {
  const char* name;
  unsigned int writeN;
  unsigned char turbo;
};

class FlashChangedModes : public FlashChangedTest,
                          public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FlashChangedModes, OnlyTheChangedBlocksAreErasedAndWritten) {
  const ModeCase c = GetParam();
  const Bytes before = makeImage(2 * CHIP_SPAN, 21);
  plugHolding("flash-2x16m", before, turboByteTiming());
  write_N = c.writeN;
  G_unlockBypassMode = c.turbo;
  // Chip 0's boot blocks 33 (8 KiB) and 34 (16 KiB, the chip's last byte),
  // chip 1's block 32 (8 KiB); one byte goes to 0xFF, which the erase gives.
  Bytes file = changedAt(before, {0x1FA000, CHIP_SPAN - 1, CHIP_SPAN + 0x1F9FFF});
  file[0x1FC010] = static_cast<unsigned char>(before[0x1FC010] == 0xFF ? 0 : 0xFF);

  ASSERT_EQ(flashImage(file), Outcome::Done) << logText();
  EXPECT_TRUE(log.containsRun({"3 of 70 blocks differ from the file.",
                               "Blocks to rewrite: chip 0 blocks 33, 34; chip 1 block 32."}))
      << logText();
  EXPECT_TRUE(logged("Reading back 32768 bytes to compare with the file."));
  EXPECT_EQ(lastLines(2), doneLines());
  EXPECT_EQ(cart().dump(), file);
  EXPECT_EQ(chipErases(), 0);
  EXPECT_EQ(blockErases(0), 2);
  EXPECT_EQ(cart().chip(0)->erasesOfBlock(33), 1);
  EXPECT_EQ(cart().chip(0)->erasesOfBlock(34), 1);
  EXPECT_EQ(blockErases(1), 1);
  EXPECT_EQ(cart().chip(1)->erasesOfBlock(32), 1);
  EXPECT_EQ(cart().chip(0)->mode(), sim::FlashMode::Read);
  EXPECT_EQ(cart().chip(1)->mode(), sim::FlashMode::Read);
  // The turbo byte mode says once that it reads nothing back, not at each block.
  const std::vector<std::string> lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "No verification in turbo mode!  Consider using verify mode after writing."),
            c.writeN == 1 && c.turbo == TURBO_ON ? 1 : 0);
  EXPECT_EQ(fe.progressTitles(), (std::vector<std::string>{"Comparing with the cartridge",
                                                           "Writing Cartridge", "Reading back"}));
  // The read-back's bar counts on over the three blocks (8, 16 and 8 KiB of
  // 32), one request behind, rather than starting again at each block.
  const std::vector<float>& f = fe.fractions();
  ASSERT_GE(f.size(), 5u);
  EXPECT_EQ(std::vector<float>(f.end() - 5, f.end()),
            (std::vector<float>{0.0f, 0.0f, 0.25f, 0.25f, 0.75f}));
  EXPECT_FALSE(fe.progressOpenNow());
  for (const auto& r : requestsSince("Writing Cartridge")) {
    if (r.opcode != OP_FLASH_WRITE_32 && r.opcode != OP_FLASH_WRITE_N &&
        r.opcode != OP_FLASH_WRITE64XN)
      continue;
    EXPECT_EQ(r.turbo, c.turbo == TURBO_OFF ? 0 : 1);
    const bool inBlocks =
        r.chip == 0 ? r.offset >= 0x1FA000 : r.offset >= 0x1F8000 && r.offset + r.bytes <= 0x1FA000;
    EXPECT_TRUE(inBlocks) << "chip " << int(r.chip) << " offset " << r.offset;
  }
}

const ModeCase kModes[] = {
    {"n512", 512, TURBO_AUTO}, {"n32", 32, TURBO_OFF},      {"n16", 16, TURBO_ON},
    {"byte", 1, TURBO_OFF},    {"turbo_byte", 1, TURBO_ON},
};

INSTANTIATE_TEST_SUITE_P(Modes, FlashChangedModes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// --- nothing to change ------------------------------------------------------

TEST_F(FlashChangedTest, AnEqualFileErasesAndWritesNothing) {
  const Bytes before = makeImage(CHIP_SPAN, 4);
  plugHolding("flash-16m", before);

  ASSERT_EQ(flashImage(before), Outcome::Done) << logText();
  EXPECT_TRUE(log.containsRun({"Reading 2097152 bytes of the cartridge to compare with the file.",
                               "0 of 35 blocks differ from the file.",
                               "The cartridge already equals the file."}))
      << logText();
  EXPECT_EQ(log.lines().back(), "The cartridge already equals the file.");
  EXPECT_FALSE(logged("Flashing done."));
  EXPECT_EQ(chipErases() + blockErases(0), 0);
  EXPECT_EQ(cart().chip(0)->counters().programs, 0);
  EXPECT_EQ(recorder.flashWrites(), 0u);
  EXPECT_EQ(fe.progressTitles(), std::vector<std::string>{"Comparing with the cartridge"});
  EXPECT_FALSE(fe.progressOpenNow());
}

// --- protected blocks ---------------------------------------------------------

TEST_F(FlashChangedTest, ADifferingProtectedBlockRefusesBeforeAnyErase) {
  plug("official-16m");
  const Bytes before = cart().dump();
  flashOptions.changedOnly = true;
  // Block 32 holds the save and may be erased; block 5 is protected.
  const Bytes file = changedAt(before, {0x1F8000, 5 * BLOCK + 3});

  EXPECT_EQ(flashImage(file), Outcome::Failed);
  EXPECT_TRUE(log.containsRun(
      {"2 of 35 blocks differ from the file.", "Blocks to rewrite: chip 0 blocks 5, 32.", "",
       "Flashing refused: the cartridge's blocks are protected (chip 0, block 5).",
       "This is not a flash cartridge. Nothing was erased.", ""}))
      << logText();
  EXPECT_EQ(chipErases() + blockErases(0), 0);
  EXPECT_EQ(recorder.flashWrites(), 0u);
  EXPECT_EQ(cart().dump(), before);
}

TEST_F(FlashChangedTest, UnprotectedBlocksOfAProtectedCartridgeAreWritten) {
  plug("official-16m");
  const Bytes before = cart().dump();
  flashOptions.changedOnly = true;
  const Bytes file = changedAt(before, {0x1FA000 + 9});

  ASSERT_EQ(flashImage(file), Outcome::Done) << logText();
  EXPECT_TRUE(logged("Blocks to rewrite: chip 0 block 33."));
  EXPECT_EQ(lastLines(2), doneLines());
  EXPECT_EQ(cart().dump(), file);
  EXPECT_EQ(cart().chip(0)->erasesOfBlock(33), 1);
  EXPECT_EQ(blockErases(0), 1);
}

// --- a file shorter than the cartridge --------------------------------------

// The file ends inside block 3: the blocks after it are not compared, and the
// rest of block 3 keeps what it held when the block is rewritten.
TEST_F(FlashChangedTest, BlocksPastTheFilesEndAreLeftAsTheyAre) {
  const Bytes before = makeImage(CHIP_SPAN, 5);
  plugHolding("flash-16m", before);
  const unsigned int fileEnd = 3 * BLOCK + 0x2000;
  Bytes file = changedAt(before, {BLOCK + 7, 3 * BLOCK + 0x1000});
  file.resize(fileEnd);

  ASSERT_EQ(flashImage(file), Outcome::Done) << logText();
  EXPECT_TRUE(log.containsRun({"Reading 262144 bytes of the cartridge to compare with the file.",
                               "2 of 4 blocks differ from the file.",
                               "31 blocks past the file's end are left as they are.",
                               "Blocks to rewrite: chip 0 blocks 1, 3."}))
      << logText();
  EXPECT_EQ(lastLines(2), doneLines());
  Bytes expected = before;
  std::copy(file.begin(), file.end(), expected.begin());
  EXPECT_EQ(cart().dump(), expected);
  EXPECT_EQ(blockErases(0), 2);
  EXPECT_EQ(cart().chip(0)->erasesOfBlock(1), 1);
  EXPECT_EQ(cart().chip(0)->erasesOfBlock(3), 1);
}

// Each chip changes in one block; the chip Write Processing skips is
// neither read, erased nor written.
class FlashChangedSkip : public FlashChangedTest, public ::testing::WithParamInterface<int> {};

TEST_P(FlashChangedSkip, TheSkippedChipIsLeftAlone) {
  const int skipped = GetParam();
  const int written = 1 - skipped;
  const Bytes before = makeImage(2 * CHIP_SPAN, 6);
  plugHolding("flash-2x16m", before);
  skipChip = skipped;
  const Bytes file = changedAt(before, {2 * BLOCK + 7, CHIP_SPAN + 2 * BLOCK});

  ASSERT_EQ(flashImage(file), Outcome::Done) << logText();
  EXPECT_TRUE(log.containsRun({"Reading 2097152 bytes of the cartridge to compare with the file.",
                               "1 of 35 blocks differs from the file.",
                               "Blocks to rewrite: chip " + std::to_string(written) + " block 2."}))
      << logText();
  EXPECT_EQ(lastLines(2),
            (std::vector<std::string>{"Flashing done.",
                                      "The chip written now equals its part of the file."}));
  Bytes expected = file;
  std::copy_n(before.begin() + skipped * CHIP_SPAN, CHIP_SPAN,
              expected.begin() + skipped * CHIP_SPAN);
  EXPECT_EQ(cart().dump(), expected);
  EXPECT_EQ(blockErases(skipped), 0);
  EXPECT_EQ(blockErases(written), 1);
  for (const auto& r : requestsSince("Comparing with the cartridge"))
    ASSERT_NE(r.chip, skipped) << int(r.opcode);
}

INSTANTIATE_TEST_SUITE_P(Chips, FlashChangedSkip, ::testing::Values(0, 1),
                         [](const auto& info) { return "skip_chip" + std::to_string(info.param); });

// --- a cancel or failure once something was erased ----------------------------

struct StopCase {
  const char* name;
  long cancelRound;  // event round of the write window; 0: none
  sim::Fault fault;  // set as the write window opens
  long unplugAfter;  // >= 0: the linker goes away after that many more transfers
  std::vector<std::string> lines;
};

class FlashChangedStop : public FlashChangedTest, public ::testing::WithParamInterface<StopCase> {};

// Blocks 2 and 5 differ, 128 requests of 512 bytes each. The write window's
// first event round is the last look before the erase; block 2's requests
// take rounds 2 to 129.
TEST_P(FlashChangedStop, NamesTheBlockLeftErased) {
  const StopCase& c = GetParam();
  const Bytes before = makeImage(CHIP_SPAN, 9);
  plugHolding("flash-16m", before);
  if (c.cancelRound > 0) fe.cancelAtEventRound(c.cancelRound, 1);
  atPhase("Writing Cartridge", [&] {
    if (c.unplugAfter >= 0) linker().unplugAfter(c.unplugAfter);
    if (c.fault.opcode != -1) linker().addFault(c.fault);
  });
  const Bytes file = changedAt(before, {2 * BLOCK + 1, 5 * BLOCK + 1});

  EXPECT_EQ(flashImage(file), Outcome::Failed);
  EXPECT_TRUE(log.containsRun(c.lines)) << logText();
  EXPECT_FALSE(logged("Flashing done."));
  EXPECT_FALSE(logged("Reading back"));
  EXPECT_FALSE(fe.progressOpenNow());
  EXPECT_EQ(chipErases(), 0);
}

sim::Fault failedRequest(int skip) {
  sim::Fault f;
  f.kind = sim::FaultKind::FailResult;
  f.opcode = OP_FLASH_WRITE64XN;
  f.skip = skip;
  return f;
}

const StopCase kStops[] = {
    {"cancel_before_erase",
     1,
     {},
     -1,
     {"", "Flashing cancelled before the erase. Nothing was erased.", ""}},
    {"cancel_in_block_5",
     140,
     {},
     -1,
     {"Flashing aborted. Cart status unknown.", "Erased but not written: chip 0 block 5."}},
    {"cancel_between_blocks",
     129,
     {},
     -1,
     {"Flashing aborted. Cart status unknown.", "Erased but not written: none."}},
    {"request_fails",
     0,
     failedRequest(130),
     -1,
     {"flash_write_64xN_bytes: result = 0x10",
      "flash_write_64xN_bytes: processed 0 packets, but sent 8",
      "Flashing aborted. Cart status unknown.", "Erased but not written: chip 0 block 5."}},
    {"unplug_at_erase",
     0,
     {},
     3,
     {"flashChangedBlocks: the erase command for chip 0 offset 0x020000 failed",
      "Flashing aborted. Cart status unknown.", "May be erased, not written: chip 0 block 2."}},
};

INSTANTIATE_TEST_SUITE_P(Stops, FlashChangedStop, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashChangedTest, ABlockWrittenBeforeACancelHoldsTheFile) {
  const Bytes before = makeImage(CHIP_SPAN, 9);
  plugHolding("flash-16m", before);
  fe.cancelAtEventRound(140, 1);
  const Bytes file = changedAt(before, {2 * BLOCK + 1, 5 * BLOCK + 1});

  EXPECT_EQ(flashImage(file), Outcome::Failed);
  const Bytes after = cart().dump();
  EXPECT_TRUE(
      std::equal(after.begin() + 2 * BLOCK, after.begin() + 3 * BLOCK, file.begin() + 2 * BLOCK));
  EXPECT_TRUE(std::equal(after.begin() + 6 * BLOCK, after.end(), before.begin() + 6 * BLOCK));
}

// --- blank blocks are written without an erase -------------------------------

// Where the recorded requests sent a block erase's last cycle (BA:30, right
// after the second unlock write), as chip and offset.
std::vector<std::pair<int, unsigned int>> blockEraseTargets(const RequestRecorder& recorder) {
  std::vector<std::pair<int, unsigned int>> targets;
  const std::vector<LinkerRequest> writes = recorder.only(OP_WRITE);
  for (std::size_t i = 1; i < writes.size(); ++i) {
    const LinkerRequest& unlock = writes[i - 1];
    const LinkerRequest& r = writes[i];
    if (r.value == 0x30 && unlock.value == 0x55 && unlock.offset == 0x2AAA && unlock.chip == r.chip)
      targets.push_back({r.chip, r.offset});
  }
  return targets;
}

void fill(Bytes& image, unsigned int from, unsigned int size, unsigned char value) {
  std::fill_n(image.begin() + from, size, value);
}

class FlashChangedBlank : public FlashChangedTest,
                          public ::testing::WithParamInterface<ModeCase> {};

// On the cartridge: chip 0's block 31 (32 KiB) and 32 (8 KiB) and chip 1's
// block 32 blank, chip 0's block 33 blank but for one byte. The file brings
// data to the blank 8 KiB blocks and to block 33, and only 0xFF to block 31.
TEST_P(FlashChangedBlank, BlankBlocksAreWrittenWithoutAnErase) {
  const ModeCase c = GetParam();
  Bytes before = makeImage(2 * CHIP_SPAN, 31);
  fill(before, 0x1F0000, 0xA000, 0xFF);
  fill(before, CHIP_SPAN + 0x1F8000, 0x2000, 0xFF);
  fill(before, 0x1FA000, 0x2000, 0xFF);
  before[0x1FB234] = 0x7F;
  plugHolding("flash-2x16m", before, turboByteTiming());
  write_N = c.writeN;
  G_unlockBypassMode = c.turbo;
  const Bytes data = makeImage(0x2000, 32);
  Bytes file = before;
  std::copy(data.begin(), data.end(), file.begin() + 0x1F8000);
  std::copy(data.begin(), data.end(), file.begin() + 0x1FA000);
  std::copy(data.begin(), data.end(), file.begin() + CHIP_SPAN + 0x1F8000);

  ASSERT_EQ(flashImage(file), Outcome::Done) << logText();
  EXPECT_TRUE(
      log.containsRun({"3 of 70 blocks differ from the file.",
                       "Blocks to rewrite: chip 0 blocks 32, 33; chip 1 block 32.",
                       "2 of them are blank on the cartridge and written without an erase."}))
      << logText();
  EXPECT_EQ(lastLines(2), doneLines());
  EXPECT_EQ(cart().dump(), file);
  EXPECT_EQ(blockEraseTargets(recorder),
            (std::vector<std::pair<int, unsigned int>>{{0, 0x1FA000}}));
  EXPECT_EQ(blockErases(0) + blockErases(1), 1);
  EXPECT_EQ(chipErases(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, FlashChangedBlank, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// A blank block whose writing fails is named: it is left neither as it was
// meant to be nor erased by an erase of its own, and no erase reached it.
TEST_F(FlashChangedTest, ABlankBlockLeftUnwrittenIsNamed) {
  Bytes before = makeImage(CHIP_SPAN, 33);
  fill(before, 2 * BLOCK, BLOCK, 0xFF);
  plugHolding("flash-16m", before);
  atPhase("Writing Cartridge", [&] { linker().addFault(failedRequest(1)); });
  const Bytes file = changedAt(before, {2 * BLOCK + 1, 2 * BLOCK + 0x8000});

  EXPECT_EQ(flashImage(file), Outcome::Failed);
  EXPECT_TRUE(
      log.containsRun({"1 of them is blank on the cartridge and written without an erase."}))
      << logText();
  EXPECT_TRUE(log.containsRun(
      {"Flashing aborted. Cart status unknown.", "Erased but not written: chip 0 block 2."}))
      << logText();
  EXPECT_TRUE(blockEraseTargets(recorder).empty());
}

// --- erased bytes are not programmed, in the full flash ---------------------

class FlashErasedBytes : public FlashRomTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FlashErasedBytes, AreNotSentYetAreReadBack) {
  const ModeCase c = GetParam();
  plug("flash-4m", turboByteTiming());
  write_N = c.writeN;
  G_unlockBypassMode = c.turbo;
  Bytes image = makeImage(0x9000, 12);
  std::fill(image.begin() + 0x2000, image.begin() + 0x4000, 0xFF);

  ASSERT_EQ(flashImage(image), Outcome::Done) << logText();
  EXPECT_TRUE(logged("Reading back 36864 bytes to compare with the file."));
  EXPECT_EQ(lastLines(2), doneLines());
  EXPECT_EQ(cart().dump(), expectedFlash(image, cart().romSize()));
  if (c.writeN == 1) {
    const long programmed =
        std::count_if(image.begin(), image.end(), [](unsigned char b) { return b != 0xFF; });
    EXPECT_EQ(cart().chip(0)->counters().programs, programmed);
    return;
  }
  EXPECT_EQ(recorder.flashWrites(), (0x9000 - 0x2000) / c.writeN);
  for (const auto& r : requestsSince("Writing Cartridge"))
    EXPECT_FALSE(!r.data.empty() && std::all_of(r.data.begin(), r.data.end(),
                                                [](unsigned char b) { return b == 0xFF; }))
        << "offset " << r.offset;
}

INSTANTIATE_TEST_SUITE_P(Modes, FlashErasedBytes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
