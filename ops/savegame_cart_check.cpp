/*
 * Compares each block of an already decoded save-game with the chip sizes in G_chipSize and the
 * protection flags in G_prot, so detection must have filled both before the call. The block count
 * is tested first, then the blocks in file order, and the first misfit is logged and ends the
 * check. Nothing is changed on the cartridge or in the save.
 */
#include "ops/savegame_cart_check.h"

#include "cart/cart_state.h"
#include "link/log.h"
#include "ops/rom_file.h"
#include "ops/savegame_erase.h"

namespace {

unsigned long long ull(std::uint64_t v) { return static_cast<unsigned long long>(v); }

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
  // The first test keeps the subtraction from wrapping below zero. With 0x10 bytes left after
  // chipOffset, a len of 0x10 passes and 0x11 is refused.
  if (b.chipOffset >= chipBytes || b.len > chipBytes - b.chipOffset) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX runs past the end of chip %d",
                ull(b.ngpcAddr), b.chip);
    return false;
  }
  const FlashBlock fb = flashBlockAt(b.cartAddr);
  // Both ends are exclusive, so a block that stops exactly at the flash block's end fits.
  if (b.cartAddr + b.len > fb.start + fb.size) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX runs past the end of flash "
                "block %d", ull(b.ngpcAddr), fb.number);
    return false;
  }
  // G_prot is one flat array: block 3 of chip 1 is entry 35 + 3 = 38.
  if (G_prot[b.chip * BLOCKS_PER_CHIP + fb.number] != 0) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX lies in protected flash block "
                "%d of chip %d", ull(b.ngpcAddr), fb.number, b.chip);
    return false;
  }
  return true;
}

}  // namespace

bool saveGameFitsCart(const SaveGame& save) {
  const unsigned int chips = G_chipSize[1] != 0 ? 2 : 1;
  if (!saveGameCountFits(save.header.numBlocks, chips * SAVEGAME_MAX_BLOCKS_PER_CHIP)) return false;
  for (const SaveBlock& b : save.blocks)
    if (!blockFits(b)) return false;
  return true;
}
