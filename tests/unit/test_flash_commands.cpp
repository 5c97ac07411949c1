#include <functional>
#include <vector>

#include "cart/flash_commands.h"
#include "link/packets.h"
#include "link/transfers.h"
#include "support/emulated_cart_test.h"

namespace {

class FlashCommands : public EmulatedCartTest {};

struct SequenceCase {
  const char* name;
  std::function<bool()> send;
  std::vector<BusCycle> cycles;
};

// The cycles as the chips' command set has them; command bytes of the bypass
// program and bypass reset go to offset 0, never to an unlock address.
TEST_F(FlashCommands, CyclesOfEachSequence) {
  const SequenceCase cases[] = {
      {"reset",
       [] { return flashReset(1); },
       {busWrite(1, 0x5555, 0xAA), busWrite(1, 0x2AAA, 0x55), busWrite(1, 0x5555, 0xF0)}},
      {"autoselect",
       [] { return flashAutoselect(0); },
       {busWrite(0, 0x5555, 0xAA), busWrite(0, 0x2AAA, 0x55), busWrite(0, 0x5555, 0x90)}},
      {"chip erase",
       [] { return flashChipErase(1); },
       {busWrite(1, 0x5555, 0xAA), busWrite(1, 0x2AAA, 0x55), busWrite(1, 0x5555, 0x80),
        busWrite(1, 0x5555, 0xAA), busWrite(1, 0x2AAA, 0x55), busWrite(1, 0x5555, 0x10)}},
      {"block erase",
       [] { return flashBlockErase(0x1F8000, 0); },
       {busWrite(0, 0x5555, 0xAA), busWrite(0, 0x2AAA, 0x55), busWrite(0, 0x5555, 0x80),
        busWrite(0, 0x5555, 0xAA), busWrite(0, 0x2AAA, 0x55), busWrite(0, 0x1F8000, 0x30)}},
      {"byte program",
       [] { return flashByteProgram(0x123456, 0x5A, 1); },
       {busWrite(1, 0x5555, 0xAA), busWrite(1, 0x2AAA, 0x55), busWrite(1, 0x5555, 0xA0),
        busWrite(1, 0x123456, 0x5A)}},
      {"unlock bypass",
       [] { return flashUnlockBypass(0); },
       {busWrite(0, 0x5555, 0xAA), busWrite(0, 0x2AAA, 0x55), busWrite(0, 0x5555, 0x20)}},
      {"unlock bypass program",
       [] { return flashUnlockBypassProgram(0x5555, 0x00, 0); },
       {busWrite(0, 0x000000, 0xA0), busWrite(0, 0x5555, 0x00)}},
      {"unlock bypass reset",
       [] { return flashUnlockBypassReset(1); },
       {busWrite(1, 0x000000, 0x90), busWrite(1, 0x000000, 0x00)}},
  };
  ASSERT_TRUE(insert("none"));
  emu->bus().record(true);
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    emu->bus().clear();
    EXPECT_TRUE(c.send());
    EXPECT_EQ(emu->bus().cycles(), c.cycles);
  }
  EXPECT_TRUE(log.lines().empty());
}

// A cycle that fails does not stop the others; the caller hears of it.
TEST_F(FlashCommands, FailedCycleStillSendsTheRest) {
  ASSERT_TRUE(insert("flash-16m"));
  emu->linker().addFault({sim::FaultKind::FailResult, OP_WRITE, 1, 1, 0, 0});
  emu->bus().record(true);
  EXPECT_FALSE(flashChipErase(0));
  EXPECT_EQ(emu->bus().writes().size(), 6u);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"write_byte: result = 0x10"});
  EXPECT_EQ(emu->chip(0).mode(), sim::FlashMode::Erasing);
}

// Polls a chip offset until it reads `done`; bounded by the emulator's
// busy times.
bool pollUntil(unsigned int offset, unsigned char chip, unsigned char done) {
  for (int i = 0; i < 1000; ++i)
    if (read_byte(offset, chip) == done) return true;
  return false;
}

// The sequences do on an emulated flash chip what the operations rely on.
TEST_F(FlashCommands, SequencesTakeEffectOnTheChip) {
  ASSERT_TRUE(insert("flash-2x16m"));
  sim::FlashChip& chip1 = emu->chip(1);
  chip1.poke(0x1F9FFF, 0x11);  // the neighbours of the 8 KiB block at 0x1FA000
  chip1.poke(0x1FC000, 0x22);

  flashBlockErase(0x1FA000 + 0x123, 1);
  EXPECT_TRUE(pollUntil(0x1FA000, 1, 0xFF));
  for (unsigned int o : {0x1FA000u, 0x1FBFFFu}) EXPECT_EQ(chip1.peek(o), 0xFF);
  EXPECT_EQ(chip1.peek(0x1F9FFF), 0x11) << "only the addressed block";
  EXPECT_EQ(chip1.peek(0x1FC000), 0x22) << "only the addressed block";

  flashByteProgram(0x1FA010, 0x3C, 1);
  EXPECT_TRUE(pollUntil(0x1FA010, 1, 0x3C));

  flashUnlockBypass(1);
  flashUnlockBypassProgram(0x1FA011, 0xA5, 1);
  EXPECT_TRUE(pollUntil(0x1FA011, 1, 0xA5));
  flashUnlockBypassReset(1);
  EXPECT_EQ(chip1.mode(), sim::FlashMode::Read);

  flashAutoselect(1);
  EXPECT_EQ(read_byte(1, 1), 0x2F);
  flashReset(1, 20);
  EXPECT_EQ(chip1.mode(), sim::FlashMode::Read);
  EXPECT_EQ(read_byte(0x1FA010, 1), 0x3C);
  EXPECT_EQ(emu->chip(0).mode(), sim::FlashMode::Read) << "chip 0 never addressed";
}

}  // namespace
