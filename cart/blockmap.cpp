#include "cart/blockmap.h"

#include "cart/cart_state.h"
#include "link/chip_address.h"

namespace {
constexpr unsigned long long MAIN_BLOCK = 0x10000;
constexpr unsigned char LAST_BLOCK = BLOCKS_PER_CHIP - 1;
// Offsets of the four boot blocks from the start of the boot-block area.
constexpr unsigned long long BOOT_OFFSET[4] = {0x0000, 0x8000, 0xA000, 0xC000};
constexpr unsigned long long BOOT_SIZE[4] = {0x8000, 0x2000, 0x2000, 0x4000};
}  // namespace

unsigned char getBootBlockStart() {
  switch (G_chipSize[0]) {
    case 8: return 15;
    case 16: return 31;
    case 4: return 7;
    default: return 0;
  }
}

unsigned long long blockNumToAddr(unsigned char chip, unsigned char blockNum) {
  const unsigned char boot = getBootBlockStart();
  unsigned long long offset;
  if (blockNum < boot) {
    offset = blockNum * MAIN_BLOCK;
  } else {
    unsigned char d = static_cast<unsigned char>(blockNum - boot);
    offset = boot * MAIN_BLOCK + BOOT_OFFSET[d < 3 ? d : 3];
  }
  return chip ? offset + CHIP_SPAN : offset;
}

unsigned long long blockSize(unsigned char blockNum) {
  const unsigned char boot = getBootBlockStart();
  if (blockNum < boot) return MAIN_BLOCK;
  unsigned char d = static_cast<unsigned char>(blockNum - boot);
  return d < 4 ? BOOT_SIZE[d] : MAIN_BLOCK;
}

unsigned char addrToBlockNum(unsigned long addr) {
  const unsigned char chip = addr > CHIP_OFFSET_MASK ? 1 : 0;
  for (unsigned char i = 0; i < LAST_BLOCK; ++i) {
    if (blockNumToAddr(chip, i) <= addr && addr < blockNumToAddr(chip, i + 1)) return i;
  }
  return LAST_BLOCK;
}
