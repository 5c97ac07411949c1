/*
 * Converts between block numbers and cartridge addresses and gives block sizes, all from one
 * number: the first boot block for chip 0's size. Blocks below it follow by multiplication, the
 * rest from small tables. The reverse lookup searches the starts that blockNumToAddr yields, so
 * both directions share one layout.
 */
#include "cart/blockmap.h"

#include <iterator>

#include "cart/cart_state.h"
#include "cart/chip_types.h"
#include "link/chip_address.h"

namespace {
constexpr unsigned char LAST_BLOCK = BLOCKS_PER_CHIP - 1;
constexpr unsigned int BOOT_BLOCK_SIZES[4] = {0x8000, 0x2000, 0x2000, 0x4000};

// Every chip type is laid out as this map knows: 64 KiB blocks up to the
// boot-block area at its top, within the block numbers and the span of a chip.
constexpr bool layoutFits(const ChipType& type) {
  // The 4 Mbit row must give (7 + 1) * 0x10000 = 0x80000 bytes; the 16 Mbit row reaches 31 + 4 =
  // 35 blocks, exactly the limit.
  const unsigned long bytes = static_cast<unsigned long>(type.sizeMbit) << MBIT_SHIFT;
  return bytes == (type.bootBlockStart + 1ul) * MAIN_BLOCK_SIZE && bytes <= CHIP_SPAN &&
         type.bootBlockStart + std::size(BOOT_BLOCK_SIZES) <= BLOCKS_PER_CHIP;
}

constexpr bool everyLayoutFits() {
  for (const ChipType& type : CHIP_TYPES)
    if (!layoutFits(type)) return false;
  return true;
}
static_assert(everyLayoutFits(), "a chip type the block map cannot lay out");
}  // namespace

unsigned char getBootBlockStart(unsigned char chip0Mbit) {
  const ChipType* type = chipTypeOfSize(chip0Mbit);
  // With 0, no block number lies below the boot area, so callers take block 0 for a 32 KiB boot
  // block.
  return type ? type->bootBlockStart : 0;
}

unsigned long long blockNumToAddr(unsigned char chip0Mbit, unsigned char chip,
                                  unsigned char blockNum) {
  const unsigned char boot = getBootBlockStart(chip0Mbit);
  unsigned long long offset;
  if (blockNum < boot) {
    offset = blockNum * MAIN_BLOCK_SIZE;
  } else {
    unsigned char d = static_cast<unsigned char>(blockNum - boot);
    // On 8 Mbit, block 17 gives d = 2 and offset 0xF0000 + 0xA000 = 0xFA000.
    offset = boot * MAIN_BLOCK_SIZE + BOOT_BLOCK_OFFSETS[d < 3 ? d : 3];
  }
  return cartAddressOf(chip, offset);
}

unsigned long long blockSize(unsigned char chip0Mbit, unsigned char blockNum) {
  const unsigned char boot = getBootBlockStart(chip0Mbit);
  if (blockNum < boot) return MAIN_BLOCK_SIZE;
  unsigned char d = static_cast<unsigned char>(blockNum - boot);
  return d < 4 ? BOOT_BLOCK_SIZES[d] : MAIN_BLOCK_SIZE;
}

unsigned char addrToBlockNum(unsigned char chip0Mbit, unsigned long addr) {
  const unsigned char chip = chipOfAddress(addr);
  // Blocks sharing one start address form empty ranges and never match: on 4 Mbit, chip offset
  // 0x7C000 passes block 10 and comes out as 34.
  for (unsigned char i = 0; i < LAST_BLOCK; ++i) {
    if (blockNumToAddr(chip0Mbit, chip, i) <= addr && addr < blockNumToAddr(chip0Mbit, chip, i + 1))
      return i;
  }
  return LAST_BLOCK;
}

unsigned char getBootBlockStart() { return getBootBlockStart(G_chipSize[0]); }

unsigned long long blockNumToAddr(unsigned char chip, unsigned char blockNum) {
  return blockNumToAddr(G_chipSize[0], chip, blockNum);
}

unsigned long long blockSize(unsigned char blockNum) { return blockSize(G_chipSize[0], blockNum); }

unsigned char addrToBlockNum(unsigned long addr) { return addrToBlockNum(G_chipSize[0], addr); }
