#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "link/chip_address.h"

namespace {

enum class Fn { BootStart, Addr, Size, BlockOf };

struct Case {
  unsigned char chip0Mbit;
  unsigned char chip1Mbit;
  Fn fn;
  unsigned char chip;  // Addr only
  unsigned long arg;   // block number, or address for BlockOf
  unsigned long long want;
};

// The block map as a pure function of chip 0's size.
unsigned long long call(const Case& c) {
  switch (c.fn) {
    case Fn::BootStart: return getBootBlockStart(c.chip0Mbit);
    case Fn::Addr: return blockNumToAddr(c.chip0Mbit, c.chip, static_cast<unsigned char>(c.arg));
    case Fn::Size: return blockSize(c.chip0Mbit, static_cast<unsigned char>(c.arg));
    case Fn::BlockOf: return addrToBlockNum(c.chip0Mbit, c.arg);
  }
  return ~0ull;
}

// The block map of the cartridge state: both chips' sizes as detection left them.
unsigned long long callOnCartState(const Case& c) {
  G_chipSize[0] = c.chip0Mbit;
  G_chipSize[1] = c.chip1Mbit;
  switch (c.fn) {
    case Fn::BootStart: return getBootBlockStart();
    case Fn::Addr: return blockNumToAddr(c.chip, static_cast<unsigned char>(c.arg));
    case Fn::Size: return blockSize(static_cast<unsigned char>(c.arg));
    case Fn::BlockOf: return addrToBlockNum(c.arg);
  }
  return ~0ull;
}

const char* name(Fn fn) {
  switch (fn) {
    case Fn::BootStart: return "getBootBlockStart";
    case Fn::Addr: return "blockNumToAddr";
    case Fn::Size: return "blockSize";
    case Fn::BlockOf: return "addrToBlockNum";
  }
  return "?";
}

const Case kCases[] = {
    // Boot-block start follows chip 0 only.
    {4, 0, Fn::BootStart, 0, 0, 7},
    {8, 0, Fn::BootStart, 0, 0, 15},
    {16, 16, Fn::BootStart, 0, 0, 31},
    {0, 16, Fn::BootStart, 0, 0, 0},
    {2, 0, Fn::BootStart, 0, 0, 0},
    // 16 Mbit: block 34 is the real top block.
    {16, 0, Fn::Addr, 0, 34, 0x1FC000},
    {16, 0, Fn::Size, 0, 34, 0x4000},
    {16, 16, Fn::Addr, 1, 34, 0x3FC000},
    {16, 0, Fn::Addr, 0, 30, 0x1E0000},
    {16, 0, Fn::Size, 0, 31, 0x8000},
    {16, 0, Fn::BlockOf, 0, 0x1F7FFF, 31},
    {16, 0, Fn::BlockOf, 0, 0x1F8000, 32},
    {16, 0, Fn::BlockOf, 0, 0x1FBFFF, 33},
    {16, 16, Fn::BlockOf, 0, 0x200000, 0},
    {16, 16, Fn::BlockOf, 0, 0x3FFFFF, 34},
    {16, 16, Fn::BlockOf, 0, 0x3EFFFF, 30},
    // Any nonzero chip argument means chip 1.
    {16, 16, Fn::Addr, 7, 0, 0x200000},
    // 8 Mbit: numbers above 18 alias the top block's address, not its size.
    {8, 0, Fn::Addr, 0, 18, 0xFC000},
    {8, 0, Fn::Addr, 0, 25, 0xFC000},
    {8, 0, Fn::Addr, 0, 34, 0xFC000},
    {8, 8, Fn::Addr, 1, 34, 0x2FC000},
    {8, 0, Fn::Size, 0, 18, 0x4000},
    {8, 0, Fn::Size, 0, 19, 0x10000},
    {8, 0, Fn::BlockOf, 0, 0xFBFFF, 17},
    {8, 0, Fn::BlockOf, 0, 0xFC000, 34},
    {8, 0, Fn::BlockOf, 0, 0x100000, 34},
    {8, 0, Fn::BlockOf, 0, 0x1FFFFF, 34},
    {8, 0, Fn::BlockOf, 0, 0xEFFFF, 14},
    {8, 0, Fn::BlockOf, 0, 0xF0000, 15},
    // 4 Mbit.
    {4, 0, Fn::BlockOf, 0, 0x7C000, 34},
    {4, 0, Fn::Addr, 0, 10, 0x7C000},
    {4, 0, Fn::Addr, 0, 11, 0x7C000},
    {4, 0, Fn::Size, 0, 10, 0x4000},
    {4, 0, Fn::Size, 0, 11, 0x10000},
    {4, 0, Fn::BlockOf, 0, 0x79FFF, 8},
    // Chip 1 takes chip 0's layout, whatever its own size.
    {16, 8, Fn::Addr, 1, 31, 0x3F0000},
    {8, 16, Fn::BlockOf, 0, 0x2FC000, 34},
    {8, 16, Fn::BlockOf, 0, 0x300000, 34},
    // No chip 0: the boot blocks start at 0.
    {0, 0, Fn::Addr, 0, 0, 0x0000},
    {0, 0, Fn::Size, 0, 0, 0x8000},
    {0, 0, Fn::Addr, 0, 3, 0xC000},
    {0, 0, Fn::Size, 0, 3, 0x4000},
    {0, 0, Fn::Size, 0, 4, 0x10000},
    {0, 0, Fn::BlockOf, 0, 0x7FFF, 0},
    {0, 0, Fn::BlockOf, 0, 0x10000, 34},
};

std::string describe(const Case& c) {
  std::ostringstream out;
  out << name(c.fn) << " chip0=" << int(c.chip0Mbit) << "M chip1=" << int(c.chip1Mbit)
      << "M chip=" << int(c.chip) << " arg=0x" << std::hex << c.arg;
  return out.str();
}

TEST(BlockMap, EdgeCases) {
  for (const Case& c : kCases) EXPECT_EQ(call(c), c.want) << describe(c);
}

class CartBlockMap : public ::testing::Test {
 protected:
  void SetUp() override { resetCartState(); }
  void TearDown() override { resetCartState(); }
};

// Without a size given, the block map follows chip 0 of the latest detection.
TEST_F(CartBlockMap, EdgeCasesFollowChip0OfTheCartState) {
  for (const Case& c : kCases) EXPECT_EQ(callOnCartState(c), c.want) << describe(c);
}

// Walking every real block of every layout: blocks tile the chip without gaps,
// and address, block number and that number's address agree at both ends of
// each block (the top block answering to 34).
TEST(BlockMap, BlocksTileEachChipAndRoundTrip) {
  const struct {
    unsigned char mbit;
    unsigned char realBlocks;
    unsigned long chipEnd;
  } layouts[] = {{4, 11, 0x80000}, {8, 19, 0x100000}, {16, 35, 0x200000}, {0, 4, 0x10000}};
  for (const auto& layout : layouts) {
    const unsigned char mbit = layout.mbit;
    for (unsigned char chip = 0; chip < 2; ++chip) {
      const unsigned long base = chip ? CHIP_SPAN : 0;
      unsigned long expectedStart = base;
      for (unsigned char n = 0; n < layout.realBlocks; ++n) {
        SCOPED_TRACE(testing::Message()
                     << int(layout.mbit) << " Mbit, chip " << int(chip) << ", block " << int(n));
        const unsigned char number = n + 1 == layout.realBlocks ? 34 : n;
        const unsigned long long start = blockNumToAddr(mbit, chip, n);
        const unsigned long long last = start + blockSize(mbit, n) - 1;
        EXPECT_EQ(start, expectedStart);
        EXPECT_EQ(addrToBlockNum(mbit, static_cast<unsigned long>(start)), number);
        EXPECT_EQ(addrToBlockNum(mbit, static_cast<unsigned long>(last)), number);
        EXPECT_EQ(blockNumToAddr(mbit, chip, number), start);
        expectedStart = static_cast<unsigned long>(last + 1);
      }
      EXPECT_EQ(expectedStart, base + layout.chipEnd);
    }
  }
}

// Each cartridge address splits into one chip and offset, and they give it
// back; the edges of the chips are where a wrong mask or comparison shows.
TEST(ChipAddress, SplitsAndRebuildsAtTheChipEdges) {
  struct Case {
    unsigned long address;
    unsigned char chip;
    unsigned int offset;
  };
  const Case cases[] = {
      {0, 0, 0},
      {CHIP_SPAN - 1, 0, CHIP_SPAN - 1},
      {CHIP_SPAN, 1, 0},
      {CHIP_SPAN + 0x1234, 1, 0x1234},
      {LAST_CART_ADDRESS, 1, CHIP_SPAN - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.address);
    EXPECT_EQ(chipOfAddress(c.address), c.chip);
    EXPECT_EQ(chipOffsetOf(c.address), c.offset);
    EXPECT_EQ(cartAddressOf(c.chip, c.offset), c.address);
  }
}

}  // namespace
