// Flash ROM's read-back: what was written is read again and compared, so a
// byte the chip reported done but did not keep fails the run.
#include "ops/flash_rom.h"
#include "unit/flash_rom_fixture.h"

namespace {

TEST_F(FlashRomTest, ReadsBackWhatItWroteAfterTheWritePhase) {
  plug("flash-2x16m");
  const Bytes image = makeImage(CHIP_SPAN + 0x3000, 5);
  ASSERT_EQ(flashImage(image), Outcome::Done) << logText();
  EXPECT_EQ(fe.progressTitles(),
            (std::vector<std::string>{"Erasing Cartridge", "Writing Cartridge", "Reading back"}));
  EXPECT_TRUE(log.containsRun(
      {"Reading back " + std::to_string(image.size()) + " bytes to compare with the file."}));
  EXPECT_EQ(lastLines(2), doneLines());
  // The read requests cover the image, chip 1 from its offset 0, and no more.
  unsigned int read = 0;
  for (const auto& r : requestsSince("Reading back")) {
    ASSERT_EQ(r.opcode, OP_READ64XN);
    EXPECT_EQ(r.chip * CHIP_SPAN + r.offset, read);
    read += 8192;
  }
  EXPECT_EQ(read, CHIP_SPAN + 0x4000);
  EXPECT_FALSE(fe.progressOpenNow());
}

// Programs the chip reports done yet does not keep, in every way of writing.
struct SilentCase {
  const char* name;
  unsigned int writeN;
  unsigned char turbo;
  unsigned int failFrom;  // cartridge address of the first lost byte
  unsigned int romSize;
};

class FlashReadBackCatches : public FlashRomTest,
                             public ::testing::WithParamInterface<SilentCase> {};

TEST_P(FlashReadBackCatches, ASilentlyFailedProgram) {
  const SilentCase c = GetParam();
  sim::PresetOptions options = turboByteTiming();
  options.failPrograms = 3;
  options.failFrom = c.failFrom;
  plug("flash-2x16m", options);
  write_N = c.writeN;
  G_unlockBypassMode = c.turbo;
  Bytes image = makeImage(c.romSize, 9);
  image[c.failFrom] = 0x5A;  // a byte an erased cell (0xFF) cannot pass for

  EXPECT_EQ(flashImage(image), Outcome::Failed);
  EXPECT_EQ(cart().chip(c.failFrom / CHIP_SPAN)->counters().silentFailures, 3);
  char line[96];
  std::snprintf(line, sizeof line,
                "Read back differs at address 0x%06X: file 0x5A, cartridge 0xFF.", c.failFrom);
  EXPECT_EQ(lastLines(2), (std::vector<std::string>{
                              line, "Flashing failed: the cartridge does not hold the file."}))
      << logText();
  EXPECT_TRUE(loggedPrefix("Wrote "));  // the write phase itself went through
  EXPECT_FALSE(logged("Flashing done."));
  EXPECT_FALSE(fe.progressOpenNow());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FlashReadBackCatches,
    ::testing::Values(SilentCase{"packets64xN", 512, TURBO_AUTO, 0x1234, 0x4000},
                      SilentCase{"bytes32", 32, TURBO_OFF, 0x1FFF, 0x4000},
                      SilentCase{"bytesN", 16, TURBO_OFF, 0x40, 0x4000},
                      // The host polls each byte itself, and sees it written.
                      SilentCase{"bytesPolled", 1, TURBO_OFF, 0x2000, 0x4000},
                      SilentCase{"turboBytes", 1, TURBO_ON, 0x100, 0x4000},
                      SilentCase{"chip1", 512, TURBO_AUTO, CHIP_SPAN + 0x1001, CHIP_SPAN + 0x2000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashRomTest, CancelDuringReadBackSaysTheCartridgeIsUnchecked) {
  plug("flash-4m");
  fe.cancelAtEventRound(2, 2);
  EXPECT_EQ(flashImage(makeImage(0x10000, 3)), Outcome::Failed);
  EXPECT_EQ(lastLines(1), std::vector<std::string>{"Read-back cancelled: the cartridge "
                                                   "was written but not checked."});
  EXPECT_FALSE(logged("Flashing done."));
  EXPECT_EQ(requestsSince("Reading back").size(), 2u);  // the request in flight ends it
  EXPECT_FALSE(fe.progressOpenNow());
}

TEST_F(FlashRomTest, ALostLinkDuringReadBackFailsTheRun) {
  plug("flash-4m");
  atPhase("Reading back", [this] { linker().unplugAfter(3); });  // within the second read
  EXPECT_EQ(flashImage(makeImage(0x10000, 3)), Outcome::Failed);
  EXPECT_EQ(lastLines(1), std::vector<std::string>{"Read-back failed: the cartridge "
                                                   "was written but not checked."});
  EXPECT_FALSE(logged("Flashing done."));
}

TEST_F(FlashRomTest, WithoutReadBackALostByteGoesUnnoticed) {
  sim::PresetOptions options;
  options.failPrograms = 1;
  plug("flash-4m", options);
  flashOptions.readBack = false;
  EXPECT_EQ(flashImage(makeImage(0x10000, 3)), Outcome::Done);
  EXPECT_TRUE(requestsSince("Reading back").empty());
  EXPECT_EQ(lastLines(2),
            (std::vector<std::string>{"Flashing done.",
                                      "Not read back: the cartridge was not compared with the "
                                      "file."}));
  EXPECT_EQ(cart().chip(0)->counters().silentFailures, 1);
}

// A chip that Write Processing skips is neither written nor read back.
struct SkipCase {
  int skip;
  unsigned int romSize;
  unsigned int readFrom, readTo;  // ROM offsets read back
  const char* last;
};

class FlashReadBackSkips : public FlashRomTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(FlashReadBackSkips, OnlyTheChipWritten) {
  const SkipCase c = GetParam();
  plug("flash-2x16m");
  skipChip = c.skip;
  ASSERT_EQ(flashImage(makeImage(c.romSize, 4)), Outcome::Done) << logText();
  EXPECT_EQ(lastLines(2), (std::vector<std::string>{"Flashing done.", c.last}));
  unsigned int at = c.readFrom;
  for (const auto& r : requestsSince("Reading back")) {
    EXPECT_EQ(r.chip * CHIP_SPAN + r.offset, at);
    at += 8192;
  }
  EXPECT_EQ(at, c.readTo);
}

INSTANTIATE_TEST_SUITE_P(
    Skips, FlashReadBackSkips,
    ::testing::Values(SkipCase{1, CHIP_SPAN + 0x4000, 0, CHIP_SPAN,
                               "The chip written now equals its part of the file."},
                      SkipCase{0, CHIP_SPAN + 0x4000, CHIP_SPAN, CHIP_SPAN + 0x4000,
                               "The chip written now equals its part of the file."},
                      SkipCase{0, 0x8000, 0, 0, "Nothing was written, so nothing was read back."}),
    [](const auto& info) {
      return "skip" + std::to_string(info.param.skip) + "_" + std::to_string(info.param.romSize);
    });

}  // namespace
