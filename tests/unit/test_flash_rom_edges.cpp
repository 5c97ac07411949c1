// Flash ROM at its edges: file and flash sizes, which chips are erased and
// written, Write Processing, the erase completion poll, files that are empty
// or end inside a request, and settings it cannot write with.
#include <climits>

#include "cart/clock.h"
#include "unit/flash_rom_fixture.h"

namespace {

bool erased(const sim::Cartridge& cart, int chip) {
  return cart.chip(chip)->counters().chipErases > 0;
}

Bytes slice(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

// --- file size against flash size -------------------------------------------

struct SizeCase {
  const char* name;
  const char* preset;
  unsigned int romSize;
  std::vector<std::string> sizeLines;  // between detection and the Turbo notice
  bool erase0, erase1;
  unsigned int written;
  // How a file larger than the cartridge ends: a failure that says what is
  // missing. Null: done, the cartridge equal to the file.
  const char* shortCartLine;
};

class FlashSizes : public FlashRomTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FlashSizes, WriteLengthAndErasedChips) {
  const SizeCase& c = GetParam();
  plug(c.preset);
  const Bytes before = cart().dump();
  const Bytes image = makeImage(c.romSize, c.romSize);

  EXPECT_EQ(flashImage(image), c.shortCartLine == nullptr ? Outcome::Done : Outcome::Failed)
      << logText();
  if (c.shortCartLine) {
    EXPECT_EQ(log.lines().back(), c.shortCartLine);
    EXPECT_FALSE(logged("Flashing done."));
    EXPECT_FALSE(logged("The cartridge now equals the file."));
  } else {
    EXPECT_EQ(lastLines(2), doneLines());
  }
  std::vector<std::string> expected = {std::to_string(cart().romSize() / MBIT) +
                                       "mbit cart detected."};
  const auto detected = std::find(log.lines().begin(), log.lines().end(), expected[0]);
  ASSERT_NE(detected, log.lines().end()) << logText();
  // ROM name line, then the size lines, then the Turbo notice.
  const std::vector<std::string> afterName(detected + 2, detected + 2 + c.sizeLines.size() + 2);
  expected = c.sizeLines;
  expected.push_back("");
  expected.push_back("Turbo Mode ON for Solvane cartridge!");
  EXPECT_EQ(afterName, expected);
  EXPECT_TRUE(loggedPrefix("Wrote " + std::to_string(c.written) + " bytes in "));

  EXPECT_EQ(erased(cart(), 0), c.erase0);
  if (cart().chip(1)) {
    EXPECT_EQ(erased(cart(), 1), c.erase1);
  }
  Bytes expectedCart = expectedFlash(image, cart().romSize());
  if (!c.erase1 && cart().chip(1))  // chip 1 left as it was
    std::copy(before.begin() + CHIP_SPAN, before.end(), expectedCart.begin() + CHIP_SPAN);
  EXPECT_EQ(cart().dump(), expectedCart);
}

const SizeCase kSizes[] = {
    {"equal_two_chips", "flash-2x16m", 2 * CHIP_SPAN, {}, true, true, 2 * CHIP_SPAN, nullptr},
    {"smaller",
     "flash-2x16m",
     0x100000,
     {"ROM size of 1048576 bytes is", "smaller than the flash size of 4194304 bytes."},
     true,
     false,
     0x100000,
     nullptr},
    {"exactly_chip0",
     "flash-2x16m",
     CHIP_SPAN,
     {"ROM size of 2097152 bytes is", "smaller than the flash size of 4194304 bytes."},
     true,
     false,
     CHIP_SPAN,
     nullptr},
    {"one_byte_into_chip1",
     "flash-2x16m",
     CHIP_SPAN + 1,
     {"ROM size of 2097153 bytes is", "smaller than the flash size of 4194304 bytes."},
     true,
     true,
     CHIP_SPAN + 1,
     nullptr},
    {"larger_by_a_chip",
     "flash-16m",
     2 * CHIP_SPAN,
     {"Warning! ROM size of 4194304 bytes is", "larger than the flash size of 2097152 bytes."},
     true,
     false,
     CHIP_SPAN,
     "Wrote and checked 2097152 bytes; the last 2097152 bytes of the file were not written: "
     "the cartridge is smaller."},
    {"larger_small_chip",
     "flash-4m",
     0x80000 + 0x2345,
     {"Warning! ROM size of 533317 bytes is", "larger than the flash size of 524288 bytes."},
     true,
     false,
     0x80000,
     "Wrote and checked 524288 bytes; the last 9029 bytes of the file were not written: "
     "the cartridge is smaller."},
    {"larger_by_one_byte",
     "flash-4m",
     0x80000 + 1,
     {"Warning! ROM size of 524289 bytes is", "larger than the flash size of 524288 bytes."},
     true,
     false,
     0x80000,
     "Wrote and checked 524288 bytes; the last byte of the file was not written: "
     "the cartridge is smaller."},
    {"larger_two_chips_by_one_byte",
     "flash-2x16m",
     2 * CHIP_SPAN + 1,
     {"Warning! ROM size of 4194305 bytes is", "larger than the flash size of 4194304 bytes."},
     true,
     true,
     2 * CHIP_SPAN,
     "Wrote and checked 4194304 bytes; the last byte of the file was not written: "
     "the cartridge is smaller."},
};

INSTANTIATE_TEST_SUITE_P(Sizes, FlashSizes, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the read-back, the line says what was written and no more.
TEST_F(FlashRomTest, LargerFileWithoutReadBackFails) {
  plug("flash-4m");
  flashOptions.readBack = false;
  const Bytes image = makeImage(0x80000 + 0x100, 9);
  EXPECT_EQ(flashImage(image), Outcome::Failed);
  EXPECT_EQ(lastLines(2),
            (std::vector<std::string>{
                "Not read back: the cartridge was not compared with the file.",
                "Wrote 524288 bytes; the last 256 bytes of the file were not written: the "
                "cartridge is smaller."}));
  EXPECT_FALSE(logged("Flashing done."));
  EXPECT_EQ(cart().dump(), expectedFlash(image, cart().romSize()));
}

// 0xFF past the cartridge's end is padding: the file fits, in either write.
// Any other byte past the end keeps the failure above.
TEST_F(FlashRomTest, ErasedBytesPastTheEndArePadding) {
  for (const bool changedOnly : {false, true}) {
    SCOPED_TRACE(changedOnly ? "changed only" : "full");
    plug("flash-4m");
    flashOptions.changedOnly = changedOnly;
    Bytes image = makeImage(0x80000, 5);
    image.resize(0x100000, 0xFF);

    EXPECT_EQ(flashImage(image), Outcome::Done) << logText();

    EXPECT_TRUE(
        logged("The last 524288 bytes of the file are 0xFF padding past the cartridge's end."));
    EXPECT_EQ(lastLines(2),
              (std::vector<std::string>{"Flashing done.", "The cartridge now equals the file."}));
    EXPECT_EQ(cart().dump(), slice(image, 0, 0x80000));
    log.clear();
  }
}

// A changed-only flash of a larger file onto a cartridge that holds its
// first part writes nothing, and says so.
TEST_F(FlashRomTest, ChangedOnlyLargerFileOnAnEqualCartridgeWritesNothing) {
  plug("flash-4m");
  flashOptions.changedOnly = true;
  Bytes image = cart().dump();
  image.push_back(0x00);

  EXPECT_EQ(flashImage(image), Outcome::Failed);

  EXPECT_EQ(lastLines(1)[0],
            "Wrote nothing: the cartridge already held the file's first 524288 bytes; the last "
            "byte of the file was not written: the cartridge is smaller.");
}

// The erase command itself: both chips at once past 0x200000, chip 0 alone
// up to it.
TEST_F(FlashRomTest, EraseSelectorFollowsTheWriteLength) {
  plug("flash-2x16m");
  auto eraseConfirms = [this] {
    std::vector<int> chips;
    for (const auto& r : requestsSince("Erasing Cartridge"))
      if (r.opcode == OP_WRITE && r.offset == 0x5555 && r.value == 0x10) chips.push_back(r.chip);
    return chips;
  };
  ASSERT_EQ(flashImage(makeImage(CHIP_SPAN, 1)), Outcome::Done);
  EXPECT_EQ(eraseConfirms(), std::vector<int>{0});
  ASSERT_EQ(flashImage(makeImage(CHIP_SPAN + 1, 2)), Outcome::Done);
  EXPECT_EQ(eraseConfirms(), (std::vector<int>{0, 1}));
}

// --- Write Processing ---------------------------------------------------------

struct SkipCase {
  const char* name;
  int skip;
  unsigned int romSize;
  unsigned int writeN;
  unsigned char turbo;
};

class FlashSkip : public FlashRomTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(FlashSkip, SkippedChipIsNeitherErasedNorWritten) {
  const SkipCase& c = GetParam();
  plug("flash-2x16m", c.writeN == 1 ? turboByteTiming() : sim::PresetOptions{});
  skipChip = c.skip;
  write_N = c.writeN;
  G_unlockBypassMode = c.turbo;
  const Bytes before = cart().dump();
  const Bytes image = makeImage(c.romSize, 77);

  ASSERT_EQ(flashImage(image), Outcome::Done) << logText();
  EXPECT_EQ(lastLines(2)[0], "Flashing done.");  // then what was read back
  // Every byte of the file is read, those of the skipped chip included.
  EXPECT_TRUE(loggedPrefix("Wrote " + std::to_string(c.romSize) + " bytes in "));

  const int skipped = c.skip;
  const int written = 1 - c.skip;
  EXPECT_FALSE(erased(cart(), skipped));
  EXPECT_EQ(chipContents(skipped), slice(before, skipped * CHIP_SPAN, (skipped + 1) * CHIP_SPAN));
  for (const auto& r : requestsSince("Erasing Cartridge")) ASSERT_NE(r.chip, skipped);

  const bool reachesChip1 = c.romSize > CHIP_SPAN;
  if (written == 0 || reachesChip1) {
    Bytes part = written == 0 ? slice(image, 0, std::min(c.romSize, CHIP_SPAN))
                              : slice(image, CHIP_SPAN, c.romSize);
    part.resize(CHIP_SPAN, 0xFF);
    EXPECT_TRUE(erased(cart(), written));
    EXPECT_EQ(chipContents(written), part);
    EXPECT_EQ(cart().chip(written)->mode(), sim::FlashMode::Read);
  } else {
    // Skip chip0 with a file that fits chip 0: nothing to do at all.
    EXPECT_FALSE(erased(cart(), written));
    EXPECT_TRUE(requestsSince("Erasing Cartridge").empty());
  }
}

const SkipCase kSkips[] = {
    {"chip0_two_chip_rom", 0, 2 * CHIP_SPAN, 512, TURBO_AUTO},
    {"chip1_two_chip_rom", 1, 2 * CHIP_SPAN, 512, TURBO_AUTO},
    {"chip0_small_rom", 0, 0x40000, 512, TURBO_AUTO},
    {"chip1_small_rom", 1, 0x40000, 512, TURBO_AUTO},
    {"chip0_n31", 0, CHIP_SPAN + 0x777, 31, TURBO_OFF},
    {"chip0_turbo_bytes", 0, CHIP_SPAN + 0x400, 1, TURBO_ON},
    {"chip1_turbo_bytes", 1, CHIP_SPAN + 0x400, 1, TURBO_ON},
};

INSTANTIATE_TEST_SUITE_P(Skip, FlashSkip, ::testing::ValuesIn(kSkips),
                         [](const auto& info) { return std::string(info.param.name); });

// The turbo byte mode takes chip 0 out of unlock bypass at the switch and
// puts chip 1 in.
TEST_F(FlashRomTest, TurboBytesSwitchChipsThroughBypassResetAndBypass) {
  plug("flash-2x16m", turboByteTiming());
  write_N = 1;
  const Bytes image = makeImage(CHIP_SPAN + 16, 5);
  ASSERT_EQ(flashImage(image), Outcome::Done) << logText();
  EXPECT_EQ(cart().dump(), expectedFlash(image, 2 * CHIP_SPAN));

  std::vector<std::string> commands;  // the cycles other than bypass programs
  const auto writes = requestsSince("Writing Cartridge");
  for (size_t i = 0; i < writes.size(); ++i) {
    const auto& r = writes[i];
    if (r.opcode != OP_WRITE) continue;
    if (r.offset == 0 && r.value == 0xA0) {
      ++i;  // its data cycle
      continue;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d:%04X:%02X", r.chip, r.offset, r.value);
    commands.push_back(text);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"0:5555:AA", "0:2AAA:55", "0:5555:20", "0:0000:90",
                                                "0:0000:00", "1:5555:AA", "1:2AAA:55", "1:5555:20",
                                                "1:0000:90", "1:0000:00"}));
  EXPECT_EQ(cart().chip(0)->mode(), sim::FlashMode::Read);
  EXPECT_EQ(cart().chip(1)->mode(), sim::FlashMode::Read);
}

// --- the erase completion poll ------------------------------------------------

// Answers the reads of offset 0 of one chip with a script of statuses, once
// that chip has been told to erase; everything else reaches the cartridge.
class StatusScriptBus : public sim::CartBus {
 public:
  StatusScriptBus(sim::Cartridge& cart, unsigned char chip, Bytes statuses)
      : cart_(cart), chip_(chip), script_(std::move(statuses)) {}
  unsigned char read(unsigned char chip, unsigned int offset) override {
    if (armed_ && chip == chip_ && offset == 0 && next_ < script_.size()) return script_[next_++];
    return cart_.read(chip, offset);
  }
  void write(unsigned char chip, unsigned int offset, unsigned char value) override {
    if (chip == chip_ && offset == 0x5555 && value == 0x10) armed_ = true;
    cart_.write(chip, offset, value);
  }
  size_t served() const { return next_; }

 private:
  sim::Cartridge& cart_;
  unsigned char chip_;
  Bytes script_;
  size_t next_ = 0;
  bool armed_ = false;
};

struct EraseCase {
  const char* name;
  unsigned char chip;
  Bytes statuses;
  bool passes;
};

class FlashErasePoll : public FlashRomTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(FlashErasePoll, StatusesDecide) {
  const EraseCase& c = GetParam();
  sim::PresetOptions instant;
  instant.timing.chipEraseReads = 0;  // only the script is seen
  std::unique_ptr<StatusScriptBus> bus;
  plug("flash-2x16m", instant, [&](sim::Cartridge& cart) {
    bus = std::make_unique<StatusScriptBus>(cart, c.chip, c.statuses);
    return bus.get();
  });
  const Bytes image = makeImage(2 * CHIP_SPAN, 3);

  EXPECT_EQ(flashImage(image), c.passes ? Outcome::Done : Outcome::Failed) << logText();
  EXPECT_EQ(bus->served(), c.statuses.size());
  // The bar sweeps down from full, one step per poll, anew for each chip
  // (chip 0 reads erased at once here when chip 1 is scripted); a failing
  // status is not shown.
  const auto& f = fe.fractions();
  const size_t first = c.chip == 1 ? 2 : 1;
  ASSERT_GE(f.size(), first);
  EXPECT_FLOAT_EQ(f[0], 0.0f);
  if (c.chip == 1) {
    EXPECT_FLOAT_EQ(f[1], 0.999f);
  }
  if (c.statuses.size() > 1) {
    ASSERT_GE(f.size(), first + 2);
    EXPECT_FLOAT_EQ(f[first], 0.999f);
    EXPECT_FLOAT_EQ(f[first + 1], 0.998f);
  } else if (!c.passes) {
    EXPECT_EQ(f.size(), first);
  }
  EXPECT_FALSE(fe.progressOpenNow());
  const std::string failure = "Not able to erase chip " + std::to_string(c.chip) + "!";
  if (c.passes) {
    EXPECT_FALSE(logged(failure));
    EXPECT_EQ(lastLines(2)[0], "Flashing done.");  // then what was read back
  } else {
    EXPECT_EQ(lastLines(2), (std::vector<std::string>{failure, mendLine()}));
    EXPECT_EQ(recorder.flashWrites(), 0u);
    EXPECT_EQ(fe.progressTitles(), std::vector<std::string>{"Erasing Cartridge"});
  }
}

const EraseCase kErase[] = {
    {"first_status_zero", 0, {0x00}, false},
    {"repeated_status", 0, {0x40, 0x00, 0x00}, false},
    {"repeated_status_chip1", 1, {0x44, 0x40, 0x40}, false},
    {"first_status_done", 0, {0xFF}, true},
    {"toggling_then_done", 0, {0x40, 0x00, 0x40, 0x00, 0x80}, true},
    {"chip1_toggling_then_done", 1, {0x04, 0x44, 0xFF}, true},
};

INSTANTIATE_TEST_SUITE_P(Poll, FlashErasePoll, ::testing::ValuesIn(kErase),
                         [](const auto& info) { return std::string(info.param.name); });

double g_fakeNow = 0;
double steppingClock() { return g_fakeNow += 1.0; }  // a second per look

TEST_F(FlashRomTest, ChipThatNeverFinishesErasingIsGivenUp) {
  sim::PresetOptions forever;
  forever.timing.chipEraseReads = INT_MAX;  // busy, toggling, for good
  plug("flash-4m", forever);
  g_fakeNow = 0;
  setMonotonicClockForTests(steppingClock);

  EXPECT_EQ(flashImage(makeImage(4096, 1)), Outcome::Failed);
  EXPECT_EQ(lastLines(2), (std::vector<std::string>{"Not able to erase chip 0!", mendLine()}));
  EXPECT_EQ(recorder.flashWrites(), 0u);
  EXPECT_FALSE(fe.progressOpenNow());
  // Given up after the bound (600 s) and not long after it.
  const auto polls = requestsSince("Erasing Cartridge").size();
  EXPECT_GT(polls, 550u);
  EXPECT_LT(polls, 700u);
  EXPECT_GE(g_fakeNow, 600.0);
  EXPECT_LT(g_fakeNow, 700.0);
}

// Cancel cannot stop an erase once sent: the write phase follows regardless.
// (Round 1 is the test before the erase; round 2 the first poll.)
TEST_F(FlashRomTest, CancelDuringTheEraseIsIgnored) {
  plug("flash-4m");
  fe.cancelAtEventRound(2, 0);
  const Bytes image = makeImage(0x10000, 4);
  EXPECT_EQ(flashImage(image), Outcome::Done) << logText();
  EXPECT_EQ(cart().dump(), expectedFlash(image, cart().romSize()));
}

// --- a write length that is not a multiple of the request size -------------

struct TailCase {
  unsigned int writeN;
  unsigned int romSize;
  unsigned int lastRequestBytes;
};

class FlashTail : public FlashRomTest, public ::testing::WithParamInterface<TailCase> {};

// The last request is filled up with 0xFF (which programs nothing) and the run
// is a success.
TEST_P(FlashTail, ShortLastRequestIsPaddedAndDone) {
  const TailCase& c = GetParam();
  plug("flash-4m");
  write_N = c.writeN;
  const Bytes image = makeImage(c.romSize, c.romSize + c.writeN);

  ASSERT_EQ(flashImage(image), Outcome::Done) << logText();
  EXPECT_TRUE(loggedPrefix("Wrote " + std::to_string(c.romSize) + " bytes in "));
  EXPECT_EQ(lastLines(2), doneLines());
  // Nothing past the file was programmed.
  EXPECT_EQ(cart().dump(), expectedFlash(image, cart().romSize()));
  const auto writes = requestsSince("Writing Cartridge");
  const auto lastWrite = std::find_if(writes.rbegin(), writes.rend(),
                                      [](const LinkerRequest& r) { return r.bytes > 0; });
  ASSERT_NE(lastWrite, writes.rend());
  EXPECT_EQ(lastWrite->bytes, c.lastRequestBytes);
}

INSTANTIATE_TEST_SUITE_P(Tails, FlashTail,
                         ::testing::Values(TailCase{512, 1000, 512}, TailCase{512, 1100, 128},
                                           TailCase{1024, 0x7FFFF, 1024}, TailCase{64, 100, 64},
                                           TailCase{32, 1000, 32}, TailCase{31, 1000, 8},
                                           TailCase{5, 7, 2}));

// --- nothing to write ----------------------------------------------------------

TEST_F(FlashRomTest, EmptyFileIsRefusedBeforeErasing) {
  plug("flash-4m");
  const Bytes before = cart().dump();
  EXPECT_EQ(flashImage({}), Outcome::Failed);
  EXPECT_TRUE(
      log.containsRun({"ROM size of 0 bytes is", "smaller than the flash size of 524288 bytes.", "",
                       "Flashing refused: the ROM file is empty. Nothing was erased.", ""}))
      << logText();
  EXPECT_EQ(log.lines().back(), "");
  EXPECT_FALSE(erased(cart(), 0));
  EXPECT_EQ(cart().dump(), before);
  EXPECT_TRUE(fe.progressTitles().empty());
}

TEST_F(FlashRomTest, NoCartridgeIsRefusedBeforeErasing) {
  plug("none");
  EXPECT_EQ(flashImage(makeImage(1000, 1)), Outcome::Failed);
  EXPECT_TRUE(
      log.containsRun({"No cart detected!", "Warning! ROM size of 1000 bytes is",
                       "larger than the flash size of 0 bytes.", "",
                       "Flashing refused: no cartridge to write to. Nothing was erased.", ""}))
      << logText();
  EXPECT_TRUE(fe.progressTitles().empty());
  for (const auto& r : recorder.all())  // no erase command went out
    EXPECT_FALSE(r.opcode == OP_WRITE && (r.value == 0x80 || r.value == 0x10));
}

// A Write_N that no request can carry is refused before the erase, which would
// otherwise leave the cartridge blank.
class FlashBadWriteN : public FlashRomTest, public ::testing::WithParamInterface<unsigned int> {};

TEST_P(FlashBadWriteN, RefusedBeforeErasing) {
  plug("flash-4m");
  const Bytes before = cart().dump();
  write_N = GetParam();
  EXPECT_EQ(flashImage(makeImage(4096, 1)), Outcome::Failed);
  EXPECT_EQ(log.lines().back(), "ERROR write_N=" + std::to_string(GetParam()) +
                                    " should be from 1 to 32 or a multiple of 64");
  EXPECT_EQ(cart().dump(), before);
  EXPECT_TRUE(fe.progressTitles().empty());
}

INSTANTIATE_TEST_SUITE_P(Values, FlashBadWriteN, ::testing::Values(0u, 33u, 63u, 100u, 16384u));

}  // namespace
