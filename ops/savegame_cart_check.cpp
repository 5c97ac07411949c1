#include "ops/savegame_cart_check.h"

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "link/log.h"

namespace {

constexpr unsigned int MBIT_SHIFT = 17;  // Mbit to bytes

unsigned long long ull(std::uint64_t v) { return static_cast<unsigned long long>(v); }

// Detection numbers a chip's blocks up to its real top block, which the block
// map also calls 34 on chips smaller than 16 Mbit.
unsigned char protectionBlock(unsigned char mapBlock) {
  const unsigned char top = static_cast<unsigned char>(getBootBlockStart() + 3);
  return mapBlock > top ? top : mapBlock;
}

bool blockFits(const SaveBlock& b) {
  const unsigned long chipBytes = static_cast<unsigned long>(G_chipSize[b.chip]) << MBIT_SHIFT;
  if (chipBytes == 0) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX: the cartridge has no chip %d",
                ull(b.ngpcAddr), b.chip);
    return false;
  }
  // Both chips are laid out by chip 0's size; another size would erase and
  // look up protection for blocks that chip 1 does not have.
  if (G_chipSize[b.chip] != G_chipSize[0]) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX: chip %d is not the size of "
                "chip 0", ull(b.ngpcAddr), b.chip);
    return false;
  }
  if (b.chipOffset >= chipBytes || b.len > chipBytes - b.chipOffset) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX runs past the end of chip %d",
                ull(b.ngpcAddr), b.chip);
    return false;
  }
  const unsigned char n = addrToBlockNum(b.cartAddr);
  if (b.cartAddr + b.len > blockNumToAddr(b.chip, n) + blockSize(n)) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX runs past the end of flash "
                "block %d", ull(b.ngpcAddr), n);
    return false;
  }
  const unsigned char p = protectionBlock(n);
  if (G_prot[b.chip * BLOCKS_PER_CHIP + p] != 0) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX lies in protected flash block "
                "%d of chip %d", ull(b.ngpcAddr), p, b.chip);
    return false;
  }
  return true;
}

}  // namespace

bool saveGameFitsCart(const SaveGame& save) {
  for (const SaveBlock& b : save.blocks)
    if (!blockFits(b)) return false;
  return true;
}
