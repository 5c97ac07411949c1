// Flash ROM when the user cancels or the link fails: it stops at the next
// test, never reports a success, leaves no chip in unlock-bypass mode, and
// never waits without end.
#include "support/link_error_lines.h"
#include "unit/flash_rom_fixture.h"

namespace {

// --- Cancel in the write phase -----------------------------------------------

struct CancelCase {
  const char* name;
  unsigned int writeN;
  unsigned char turbo;
  unsigned int romSize;
  long cancelRound;       // event round of the write window in which Cancel is pressed
  unsigned int requests;  // requests (or bytes) that still went out
};

class FlashCancel : public FlashRomTest, public ::testing::WithParamInterface<CancelCase> {};

// Programs made in the write phase: flash-write requests, or the data cycle of
// each byte program (the write that follows an A0 command cycle).
size_t programsMade(const std::vector<LinkerRequest>& writes) {
  size_t n = 0;
  for (size_t i = 0; i < writes.size(); ++i) {
    const auto& r = writes[i];
    if (r.opcode == OP_FLASH_WRITE_32 || r.opcode == OP_FLASH_WRITE_N ||
        r.opcode == OP_FLASH_WRITE64XN)
      ++n;
    if (r.opcode == OP_WRITE && r.value == 0xA0 && i + 1 < writes.size()) {
      ++n;
      ++i;
    }
  }
  return n;
}

TEST_P(FlashCancel, StopsAfterTheRequestInFlight) {
  const CancelCase& c = GetParam();
  plug("flash-2x16m", turboByteTiming());
  write_N = c.writeN;
  G_unlockBypassMode = c.turbo;
  fe.cancelAtEventRound(c.cancelRound, 1);

  const Bytes image = makeImage(c.romSize, 2);
  EXPECT_EQ(flashImage(image), Outcome::Failed);
  EXPECT_EQ(lastLines(2),
            (std::vector<std::string>{"Flashing aborted. Cart status unknown.", mendLine()}));
  EXPECT_FALSE(loggedPrefix("Wrote "));
  EXPECT_FALSE(fe.progressOpenNow());
  const auto writes = requestsSince("Writing Cartridge");
  EXPECT_EQ(programsMade(writes) + erasedRequests(image, c.writeN, c.requests), c.requests);
  // No chip is left in unlock-bypass mode.
  EXPECT_EQ(cart().chip(0)->mode(), sim::FlashMode::Read);
  EXPECT_EQ(cart().chip(1)->mode(), sim::FlashMode::Read);
  if (c.writeN == 1 && c.turbo == TURBO_ON) {
    ASSERT_GE(writes.size(), 2u);
    const auto& a = writes[writes.size() - 2];
    const auto& b = writes.back();
    const unsigned char chip = c.romSize > CHIP_SPAN && c.requests > CHIP_SPAN ? 1 : 0;
    EXPECT_EQ(std::vector<int>({a.chip, int(a.offset), a.value, b.chip, int(b.offset), b.value}),
              std::vector<int>({chip, 0, 0x90, chip, 0, 0x00}));
  }
}

const CancelCase kCancel[] = {
    {"n512_third", 512, TURBO_AUTO, 0x10000, 3, 3},
    {"n512_last", 512, TURBO_AUTO, 2048, 4, 4},  // Cancel during the last request
    {"n32_first", 32, TURBO_AUTO, 0x1000, 1, 1},
    {"n7", 7, TURBO_OFF, 0x1000, 9, 9},
    {"byte", 1, TURBO_OFF, 0x1000, 5, 5},
    {"turbo_byte", 1, TURBO_ON, 0x1000, 5, 5},
    {"turbo_byte_on_chip1", 1, TURBO_ON, CHIP_SPAN + 0x100, CHIP_SPAN + 10, CHIP_SPAN + 10},
};

INSTANTIATE_TEST_SUITE_P(Cancel, FlashCancel, ::testing::ValuesIn(kCancel),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Cancel before the erase --------------------------------------------------

struct EarlyCancelCase {
  const char* name;
  const char* preset;
  unsigned int romSize;
};

class FlashCancelBeforeErase : public FlashRomTest,
                               public ::testing::WithParamInterface<EarlyCancelCase> {};

// A Cancel seen in the event round before the first erase command (where a
// Ctrl-C during detection is first looked at) sends nothing to the cartridge.
TEST_P(FlashCancelBeforeErase, LeavesTheCartridgeAsItWas) {
  const EarlyCancelCase& c = GetParam();
  plug(c.preset);
  const Bytes before = cart().dump();
  fe.cancelAtEventRound(1, 0);

  EXPECT_EQ(flashImage(makeImage(c.romSize, 3)), Outcome::Failed);
  EXPECT_EQ(lastLines(3), (std::vector<std::string>{
                              "", "Flashing cancelled before the erase. Nothing was erased.", ""}));
  EXPECT_FALSE(loggedPrefix("Flashing aborted"));
  EXPECT_EQ(fe.progressTitles(), std::vector<std::string>{"Erasing Cartridge"});
  EXPECT_FALSE(fe.progressOpenNow());
  EXPECT_TRUE(requestsSince("Erasing Cartridge").empty());
  for (int chip = 0; chip < 2 && cart().chip(chip); ++chip)
    EXPECT_EQ(cart().chip(chip)->counters().chipErases, 0);
  EXPECT_EQ(cart().dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Cancel, FlashCancelBeforeErase,
                         ::testing::Values(EarlyCancelCase{"one_chip", "flash-4m", 0x10000},
                                           EarlyCancelCase{"both_chips", "flash-2x16m",
                                                           2 * CHIP_SPAN}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a fault at each kind of transfer ----------------------------------------

struct FaultCase {
  const char* name;
  unsigned int writeN;
  unsigned char turbo;
  const char* phase;  // progress window at whose opening the fault is set
  sim::Fault fault;
  long unplugAfter;                // >= 0: the linker goes away after that many more transfers
  std::vector<std::string> lines;  // logged in this order before the abort line
};

class FlashFault : public FlashRomTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FlashFault, NeverDoneAndStopsAtOnce) {
  const FaultCase& c = GetParam();
  plug("flash-2x16m", turboByteTiming());
  write_N = c.writeN;
  G_unlockBypassMode = c.turbo;
  atPhase(c.phase, [&] {
    if (c.unplugAfter >= 0) {
      linker().unplugAfter(c.unplugAfter);
    } else {
      linker().addFault(c.fault);
    }
  });
  Bytes image = makeImage(0x20000, 8);
  image[0] = 0x5A;  // a failed read (0) never passes for it

  EXPECT_EQ(flashImage(image), Outcome::Failed);
  EXPECT_FALSE(logged("Flashing done.")) << logText();
  EXPECT_FALSE(loggedPrefix("Wrote "));
  EXPECT_TRUE(log.containsRun(c.lines)) << logText();
  EXPECT_FALSE(fe.progressOpenNow());
  if (std::string(c.phase) == "Writing Cartridge") {
    EXPECT_EQ(lastLines(2),
              (std::vector<std::string>{"Flashing aborted. Cart status unknown.", mendLine()}));
    // Stopped at the first failed request: only those the fault let through
    // and the one it hit were programs.
    if (c.unplugAfter < 0 && c.fault.opcode != OP_READ) {
      EXPECT_LE(programsMade(requestsSince("Writing Cartridge")),
                static_cast<size_t>(c.fault.skip) + 1);
    }
  }
}

sim::Fault fault(sim::FaultKind kind, int opcode, int skip, int arg = 0) {
  sim::Fault f;
  f.kind = kind;
  f.opcode = opcode;
  f.skip = skip;
  f.arg = arg;
  return f;
}

using K = sim::FaultKind;
const char* const W = "Writing Cartridge";
const char* const E = "Erasing Cartridge";
const sim::Fault kNone{};

const FaultCase kFaults[] = {
    // flash-write-64xN
    {"x64_silence", 512, TURBO_AUTO, W, fault(K::Silence, OP_FLASH_WRITE64XN, 2), -1,
     kTimeoutLines},
    {"x64_short_reply",
     512,
     TURBO_AUTO,
     W,
     fault(K::ShortReply, OP_FLASH_WRITE64XN, 2, 10),
     -1,
     {"flash_write_64xN_bytes: libusb_bulk_transfer ENDPOINT_BULK_IN fail (addr=0x400)"}},
    {"x64_failure_reply",
     1024,
     TURBO_AUTO,
     W,
     fault(K::FailResult, OP_FLASH_WRITE64XN, 0),
     -1,
     {"flash_write_64xN_bytes: result = 0x10"}},
    {"x64_wrong_count",
     512,
     TURBO_AUTO,
     W,
     fault(K::WrongCount, OP_FLASH_WRITE64XN, 5, 3),
     -1,
     {"flash_write_64xN_bytes: processed 3 packets, but sent 8"}},
    {"x64_unplug", 512, TURBO_AUTO, W, kNone, 30, kNoDeviceLines},
    // flash-write-32
    {"n32_silence", 32, TURBO_AUTO, W, fault(K::Silence, OP_FLASH_WRITE_32, 1), -1, kTimeoutLines},
    {"n32_short_reply",
     32,
     TURBO_AUTO,
     W,
     fault(K::ShortReply, OP_FLASH_WRITE_32, 1, 8),
     -1,
     {"flash_write_32_bytes: libusb_bulk_transfer fail (addr=0x20)"}},
    {"n32_failure_reply",
     32,
     TURBO_AUTO,
     W,
     fault(K::FailResult, OP_FLASH_WRITE_32, 3),
     -1,
     {"flash_write_32_bytes: result = 0x10"}},
    // flash-write-N
    {"n16_silence", 16, TURBO_OFF, W, fault(K::Silence, OP_FLASH_WRITE_N, 0), -1, kTimeoutLines},
    {"n16_short_reply",
     16,
     TURBO_OFF,
     W,
     fault(K::ShortReply, OP_FLASH_WRITE_N, 4, 1),
     -1,
     {"flash_write_N_bytes: libusb_bulk_transfer fail (addr=0x40)"}},
    {"n16_failure_reply",
     16,
     TURBO_OFF,
     W,
     fault(K::FailResult, OP_FLASH_WRITE_N, 2),
     -1,
     {"flash_write_N_bytes: result = 0x10"}},
    {"n16_unplug", 16, TURBO_OFF, W, kNone, 7, kNoDeviceLines},
    // byte program cycles and their read-back
    {"byte_write_failure",
     1,
     TURBO_OFF,
     W,
     fault(K::FailResult, OP_WRITE, 6),
     -1,
     {"write_byte: result = 0x10"}},
    {"byte_write_silence", 1, TURBO_OFF, W, fault(K::Silence, OP_WRITE, 0), -1, kTimeoutLines},
    {"byte_read_silence",
     1,
     TURBO_OFF,
     W,
     fault(K::Silence, OP_READ, 0),
     -1,
     {"Writing addr 0x000000 failed!"}},
    {"byte_read_short",
     1,
     TURBO_OFF,
     W,
     fault(K::ShortReply, OP_READ, 0, 3),
     -1,
     {"Writing addr 0x000000 failed!"}},
    {"byte_unplug", 1, TURBO_OFF, W, kNone, 40, kNoDeviceLines},
    // unlock bypass cycles
    {"turbo_byte_write_failure",
     1,
     TURBO_ON,
     W,
     fault(K::FailResult, OP_WRITE, 9),
     -1,
     {"write_byte: result = 0x10"}},
    {"turbo_byte_unplug", 1, TURBO_ON, W, kNone, 50, kNoDeviceLines},
    // the erase phase: commands and completion poll
    {"erase_poll_silence",
     512,
     TURBO_AUTO,
     E,
     fault(K::Silence, OP_READ, 0),
     -1,
     {"Not able to erase chip 0!"}},
    {"erase_poll_short",
     512,
     TURBO_AUTO,
     E,
     fault(K::ShortReply, OP_READ, 1, 2),
     -1,
     {"Not able to erase chip 0!"}},
    {"erase_unplug", 512, TURBO_AUTO, E, kNone, 3, {"Not able to erase chip 0!"}},
};

INSTANTIATE_TEST_SUITE_P(Faults, FlashFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Detection that did not hear every answer makes up sizes and codes from
// failed reads (0): nothing is erased on their word.
class FlashDetectionFault : public FlashRomTest,
                            public ::testing::WithParamInterface<sim::Fault> {};

TEST_P(FlashDetectionFault, NothingIsErased) {
  plug("flash-2x16m");
  const Bytes before = cart().dump();
  linker().addFault(GetParam());
  EXPECT_EQ(flashImage(makeImage(2 * CHIP_SPAN, 4)), Outcome::Failed);
  EXPECT_EQ(log.lines().back(), "Cart detection failed: the linker did not answer every request.");
  EXPECT_TRUE(fe.progressTitles().empty());
  EXPECT_EQ(cart().chip(0)->counters().chipErases + cart().chip(1)->counters().chipErases, 0);
  EXPECT_EQ(cart().dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Detection, FlashDetectionFault,
                         ::testing::Values(fault(K::Silence, OP_READ, 1, 0),
                                           fault(K::ShortReply, OP_READ, 4, 5),
                                           fault(K::FailResult, OP_WRITE, 2, 0)));

// The turbo byte mode takes the chip out of unlock bypass even when a
// bypass program failed.
TEST_F(FlashRomTest, TurboBytesLeaveBypassAfterAFailedProgram) {
  plug("flash-4m", turboByteTiming());
  write_N = 1;
  G_unlockBypassMode = TURBO_ON;
  atPhase("Writing Cartridge", [&] { linker().addFault(fault(K::FailResult, OP_WRITE, 20, 0)); });
  EXPECT_EQ(flashImage(makeImage(0x1000, 6)), Outcome::Failed);
  EXPECT_EQ(lastLines(2),
            (std::vector<std::string>{"Flashing aborted. Cart status unknown.", mendLine()}));
  const auto writes = requestsSince("Writing Cartridge");
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[writes.size() - 2].value, 0x90);
  EXPECT_EQ(writes.back().value, 0x00);
  EXPECT_EQ(cart().chip(0)->mode(), sim::FlashMode::Read);
}

// A byte that never reads back ends the run after 2000 reads, not later.
TEST_F(FlashRomTest, ByteThatDoesNotProgramEndsTheRun) {
  plug("flash-4m");
  // Block 1 refuses programs from the write phase on: from 0x10000 on.
  atPhase("Writing Cartridge", [&] { cart().chip(0)->setProtected(1, true); });
  write_N = 1;
  G_unlockBypassMode = TURBO_OFF;
  Bytes image = makeImage(0x10010, 12);
  image[0x10000] = static_cast<unsigned char>(~cart().chip(0)->peek(0x10000));
  EXPECT_EQ(flashImage(image), Outcome::Failed);
  EXPECT_TRUE(
      log.containsRun({"Writing addr 0x010000 failed!", "Flashing aborted. Cart status unknown."}))
      << logText();
  const auto writes = requestsSince("Writing Cartridge");
  const auto reads = std::count_if(writes.begin(), writes.end(), [](const auto& r) {
    return r.opcode == OP_READ && r.offset == 0x10000;
  });
  EXPECT_EQ(reads, 2000);
  EXPECT_EQ(writes.back().opcode, OP_READ);  // nothing after the failed byte
}

}  // namespace
