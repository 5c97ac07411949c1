/*
 * Places save bytes on the flash: which block an address falls into, whether a run stays inside
 * that block, and which chip size a save or ROM calls for.
 */
#include "ops/save_data.h"

#include "cart/blockmap.h"
#include "link/chip_address.h"

namespace {

constexpr unsigned char CHIP_MBITS[] = {4, 8, 16};

unsigned long chipBytes(unsigned char mbit) {
  return static_cast<unsigned long>(mbit) << MBIT_SHIFT;
}

}  // namespace

FlashBlockSpan flashBlockOf(unsigned char chip0Mbit, unsigned long cartAddr) {
  FlashBlockSpan fb;
  fb.chip = chipOfAddress(cartAddr);
  // The block map gives 34 for addresses past a small chip's end; its top
  // block is the one that holds them as the chip decodes them.
  const unsigned char mapBlock = addrToBlockNum(chip0Mbit, cartAddr);
  const unsigned char top = static_cast<unsigned char>(getBootBlockStart(chip0Mbit) + 3);
  fb.number = mapBlock > top ? top : mapBlock;
  fb.start = static_cast<unsigned long>(blockNumToAddr(chip0Mbit, fb.chip, fb.number));
  fb.size = static_cast<unsigned long>(blockSize(chip0Mbit, fb.number));
  return fb;
}

bool inOneFlashBlock(unsigned char chip0Mbit, unsigned long cartAddr, std::size_t len) {
  const FlashBlockSpan fb = flashBlockOf(chip0Mbit, cartAddr);
  // The end is exclusive, so a run may stop exactly where the block does: 0x800 bytes from 0x1800
  // fit a block covering 0x1000 to 0x1FFF, 0x801 do not.
  return cartAddr >= fb.start && cartAddr + len <= fb.start + fb.size;
}

unsigned char chipMbitForSave(const SaveData& save) {
  // Becomes the highest end among the blocks, whatever their order; an empty save leaves it 0 and
  // gets 4 Mbit.
  unsigned long end = 0;
  for (const SaveDataBlock& b : save.blocks) {
    if (chipOfAddress(b.cartAddr) == 1) return 16;
    if (b.cartAddr + b.bytes.size() > end) end = b.cartAddr + b.bytes.size();
  }
  for (unsigned char mbit : CHIP_MBITS)
    if (end <= chipBytes(mbit)) return mbit;
  return 16;
}

unsigned char chipMbitForRom(std::size_t romBytes) {
  // An image of 524,288 bytes gives 4, one byte more gives 8; one too large for 16 Mbit, such as a
  // two-chip image, still gives 16.
  for (unsigned char mbit : CHIP_MBITS)
    if (romBytes <= chipBytes(mbit)) return mbit;
  return 16;
}

unsigned long saveDataBytes(const SaveData& save) {
  unsigned long total = 0;
  for (const SaveDataBlock& b : save.blocks) total += static_cast<unsigned long>(b.bytes.size());
  return total;
}
