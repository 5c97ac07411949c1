/*
 * Checks erase_cart on an emulated cartridge: which chips a selector erases, and how the wait for
 * them ends. One test compares the recorded bus cycles with the expected commands and status
 * reads. The two others use a clock that moves on by seven seconds a reading, so a ten-minute wait
 * takes little real time. That clock's variables are global, so a test sets the time before it
 * installs the hook, and removes the hook after the call.
 */
#include <functional>
#include <string>
#include <vector>

#include "cart/clock.h"
#include "cart/erase.h"
#include "link/packets.h"
#include "support/emulated_cart_test.h"

namespace {

using Lines = std::vector<std::string>;

// Compared as a whole, so order, offsets and chip number all count: the unlock pair 0xAA, 0x55
// comes twice, before 0x80 and before the 0x10 that starts the erase.
std::vector<BusCycle> chipEraseCycles(unsigned char chip) {
  return {busWrite(chip, 0x5555, 0xAA), busWrite(chip, 0x2AAA, 0x55), busWrite(chip, 0x5555, 0x80),
          busWrite(chip, 0x5555, 0xAA), busWrite(chip, 0x2AAA, 0x55), busWrite(chip, 0x5555, 0x10)};
}

sim::PresetOptions quickErase() {
  sim::PresetOptions options;
  options.timing.chipEraseReads = 5;
  return options;
}

class EraseCart : public EmulatedCartTest {};

struct SelectorCase {
  unsigned char chipSel;
  unsigned char wait;
  std::vector<unsigned char> chips;  // erased, in the order the commands go out
  Lines log;
};

TEST_F(EraseCart, CyclesForEachSelectorWithAndWithoutWait) {
  // 0 and 1 pick one chip, 2 picks both; 3 and 255 pick none, and then nothing is sent, polled or
  // logged.
  const SelectorCase cases[] = {
      {0, 0, {0}, {}},
      {1, 0, {1}, {}},
      {2, 0, {0, 1}, {}},
      {3, 0, {}, {}},
      {0, 1, {0}, {"Waiting for chip 0 to be erased."}},
      {1, 1, {1}, {"Waiting for chip 1 to be erased."}},
      {2, 1, {0, 1}, {"Waiting for chip 0 to be erased.", "Waiting for chip 1 to be erased."}},
      {3, 1, {}, {}},
      {255, 1, {}, {}},
  };
  for (const SelectorCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "erase_cart(" << int(c.chipSel) << ", " << int(c.wait) << ")");
    ASSERT_TRUE(insert("flash-2x16m", quickErase()));
    emu->bus().record(true);
    erase_cart(c.chipSel, c.wait);

    std::vector<BusCycle> wantWrites;
    for (unsigned char chip : c.chips) {
      const std::vector<BusCycle> cycles = chipEraseCycles(chip);
      wantWrites.insert(wantWrites.end(), cycles.begin(), cycles.end());
    }
    EXPECT_EQ(emu->bus().writes(), wantWrites);
    // Both chips' commands go out before any wait: they erase side by side.
    const std::vector<BusCycle>& cycles = emu->bus().cycles();
    // With selector 2 the first 12 cycles, six a chip, must be writes; a read among them would
    // mean that chip 0 was polled before chip 1 was started.
    for (size_t i = 0; i < wantWrites.size() && i < cycles.size(); ++i)
      EXPECT_TRUE(cycles[i].write) << "cycle " << i << " comes before the last command";
    EXPECT_EQ(log.lines(), c.log);

    const std::vector<BusCycle> reads = emu->bus().reads();
    if (!c.wait) {
      EXPECT_TRUE(reads.empty());
      for (unsigned char chip : c.chips)
        EXPECT_EQ(emu->chip(chip).mode(), sim::FlashMode::Erasing) << "chip " << int(chip);
      continue;
    }
    // Each chip is polled at offset 0 until bit 7 reads 1, chip 0 first.
    size_t next = 0;
    for (unsigned char chip : c.chips) {
      size_t polls = 0;
      while (next < reads.size() && reads[next].chip == chip) {
        EXPECT_EQ(reads[next].offset, 0u);
        ++polls;
        ++next;
      }
      // An ASSERT, because with no poll at all the index next - 1 below could fall before the
      // first read.
      ASSERT_GE(polls, 2u) << "chip " << int(chip) << " was busy for a while";
      EXPECT_EQ(reads[next - 1].value & 0x80, 0x80);
      for (size_t i = next - polls; i + 1 < next; ++i) EXPECT_EQ(reads[i].value & 0x80, 0);
      EXPECT_EQ(emu->chip(chip).mode(), sim::FlashMode::Read);
      EXPECT_EQ(emu->chip(chip).peek(0x123456), 0xFF);
    }
    EXPECT_EQ(next, reads.size()) << "no read beyond the polls";
  }
}

double g_now = 0;
double g_firstCall = -1;
constexpr double kStep = 7.0;
double fakeClock() {
  // Keeps the time before the first step, so g_now - g_firstCall is 7 s times the number of
  // readings. A negative value means not yet read.
  if (g_firstCall < 0) g_firstCall = g_now;
  g_now += kStep;
  return g_now;
}

// Lists the 35 blocks of a 16 Mbit chip; for chip 0 it runs from 0:0 to 0:34.
std::string protectWholeChip(int chip) {
  std::string list;
  for (int b = 0; b < 35; ++b)
    list += (list.empty() ? "" : ",") + std::to_string(chip) + ":" + std::to_string(b);
  return list;
}

struct StuckCase {
  const char* what;
  unsigned char chipSel;
  std::function<void(EmulatedCart&)> breakIt;  // chip 0 then never reads erased
  Lines log;
};

// A chip that never reads erased ends the wait once its bound has run out on
// the clock; a second selected chip is still waited for.
TEST_F(EraseCart, WaitIsBoundedForAChipThatNeverFinishes) {
  const StuckCase cases[] = {
      {"chip 0 wholly protected",
       0,
       [](EmulatedCart& e) {
         // 0x12 has bit 7 clear, and with every block protected the erase leaves it there, so no
         // poll sees the bit set.
         e.chip(0).poke(0, 0x12);
         ASSERT_TRUE(e.cart().setProtection(protectWholeChip(0), true, nullptr));
       },
       {"Waiting for chip 0 to be erased.", "Chip 0 did not finish erasing within 600 seconds."}},
      {"chip 0 stuck, chip 1 fine",
       2,
       [](EmulatedCart& e) {
         e.chip(0).poke(0, 0x12);
         ASSERT_TRUE(e.cart().setProtection(protectWholeChip(0), true, nullptr));
       },
       {"Waiting for chip 0 to be erased.", "Chip 0 did not finish erasing within 600 seconds.",
        "Waiting for chip 1 to be erased."}},
      {"every read fails",
       0,
       [](EmulatedCart& e) {
         e.linker().addFault({sim::FaultKind::FailResult, OP_READ, 0, -1, 0, 0});
       },
       {"Waiting for chip 0 to be erased.", "Chip 0 did not finish erasing within 600 seconds."}},
  };
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(insert("flash-2x16m", quickErase()));
    c.breakIt(*emu);
    // A start other than 0 shows that the bound runs from the start of the wait: the first
    // reading, 1007, is already above 600.
    g_now = 1000.0;
    g_firstCall = -1;
    setMonotonicClockForTests(fakeClock);
    erase_cart(c.chipSel, 1);
    setMonotonicClockForTests(nullptr);

    Lines shown;
    for (const std::string& line : log.lines())
      if (line != "read_byte: get_read_reply failure") shown.push_back(line);
    EXPECT_EQ(shown, c.log);
    // Gave up only once the bound had passed, and soon after it.
    const double waited = g_now - g_firstCall;
    // At 7 s a reading, 86 readings make 602 s, the first total to reach the bound; the upper
    // limit allows 125, or 875 s, which leaves room for chip 1's wait.
    EXPECT_GE(waited, 600.0);
    EXPECT_LT(waited, 600.0 + 40 * kStep);
    if (c.chipSel == 2) {
      EXPECT_EQ(emu->chip(1).mode(), sim::FlashMode::Read);
      EXPECT_EQ(emu->chip(1).peek(0), 0xFF);
    }
  }
}

// Bit 7 alone ends the wait: a chip whose protected first block holds a byte
// with bit 7 set counts as done at once.
TEST_F(EraseCart, WaitEndsOnBitSevenNotOnErasedByte) {
  ASSERT_TRUE(insert("official-16m", quickErase()));
  // 0x9A is 1001 1010 in binary: bit 7 is set, though the byte is not 0xFF. A wait for 0xFF would
  // run out of time and log a second line.
  emu->chip(0).poke(0, 0x9A);
  g_now = 0.0;
  setMonotonicClockForTests(fakeClock);
  emu->bus().record(true);
  erase_cart(0, 1);
  setMonotonicClockForTests(nullptr);
  EXPECT_EQ(log.lines(), Lines{"Waiting for chip 0 to be erased."});
  ASSERT_FALSE(emu->bus().reads().empty());
  EXPECT_EQ(emu->bus().reads().back().value, 0x9A);
}

}  // namespace
