#include "ops/savegame_erase.h"

#include "cart/blockmap.h"
#include "cart/clock.h"
#include "cart/flash_commands.h"
#include "link/log.h"
#include "link/transfers.h"

namespace {

constexpr unsigned char ERASED = 0xFF;

// While an erase runs every read returns status, whose toggle bit flips from
// read to read. The same value twice, not 0xFF, means no erase is running and
// the byte is not erased: a protected block, no chip, or reads that fail.
bool awaitErased(const SaveBlock& block) {
  const double deadline = monotonicSeconds() + BLOCK_ERASE_TIMEOUT_SECONDS;
  int previous = -1;
  for (;;) {
    const unsigned char byte = read_byte(block.chipOffset, block.chip);
    if (byte == ERASED) return true;
    if (byte == previous || monotonicSeconds() >= deadline) break;
    previous = byte;
  }
  printWindow("restoreSaveGameToCart: chip %d offset 0x%06X did not read erased", block.chip,
              block.chipOffset);
  return false;
}

}  // namespace

bool eraseForBlock(const SaveBlock& block, EraseFlags& erased) {
  bool& flag = erased[block.chip * BLOCKS_PER_CHIP + addrToBlockNum(block.cartAddr)];
  if (!flag) {
    if (!flashBlockErase(block.chipOffset, block.chip)) {
      printWindow("restoreSaveGameToCart: the erase command for chip %d offset 0x%06X failed",
                  block.chip, block.chipOffset);
      return false;
    }
    flag = true;
  }
  return awaitErased(block);
}
