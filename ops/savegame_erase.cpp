#include "ops/savegame_erase.h"

#include <algorithm>
#include <vector>

#include "cart/blockmap.h"
#include "cart/clock.h"
#include "cart/flash_commands.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/packets.h"
#include "link/transfers.h"
#include "ops/rom_file.h"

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

// Which bytes of the flash block the save's blocks will write.
std::vector<bool> heldBySave(const FlashBlock& fb, const SaveGame& save) {
  std::vector<bool> held(fb.size, false);
  for (const SaveBlock& b : save.blocks) {
    const unsigned long from = std::max(b.cartAddr, fb.start);
    const unsigned long to = std::min(b.cartAddr + b.len, fb.start + fb.size);
    for (unsigned long a = from; a < to; ++a) held[a - fb.start] = true;
  }
  return held;
}

// Programs back every kept byte that is not erased anyway; bytes the save
// holds go as 0xFF, which programs nothing, for its blocks to write later.
bool writeBackKept(const FlashBlock& fb, const std::vector<unsigned char>& old,
                   const std::vector<bool>& held, unsigned char turbo) {
  for (unsigned long at = 0; at < fb.size; at += SAVE_REQUEST_BYTES) {
    unsigned char data[SAVE_REQUEST_BYTES];
    bool any = false;
    for (std::size_t i = 0; i < SAVE_REQUEST_BYTES; ++i) {
      data[i] = held[at + i] ? ERASED : old[at + i];
      any = any || data[i] != ERASED;
    }
    const unsigned int offset = static_cast<unsigned int>((fb.start + at) & CHIP_OFFSET_MASK);
    if (any && !writeSaveRequest(fb.chip, offset, data, turbo)) return false;
  }
  return true;
}

// Reads what must be kept, erases, and writes it back once the erase is done.
bool eraseKeeping(const SaveBlock& block, const FlashBlock& fb, EraseRun& run, bool& flag) {
  const std::vector<bool> held = heldBySave(fb, run.save);
  const bool keepsBytes = std::find(held.begin(), held.end(), false) != held.end();
  std::vector<unsigned char> old;
  if (keepsBytes && !readFlashBlock(fb, &old)) return false;
  // Set before the command: once it may have reached the chip, the old save is gone.
  flag = true;
  if (!flashBlockErase(block.chipOffset, block.chip)) {
    printWindow("restoreSaveGameToCart: the erase command for chip %d offset 0x%06X failed",
                block.chip, block.chipOffset);
    return false;
  }
  if (!awaitErased(block)) return false;
  return !keepsBytes || writeBackKept(fb, old, held, run.turbo);
}

}  // namespace

FlashBlock flashBlockAt(unsigned long cartAddr) {
  FlashBlock fb;
  fb.chip = cartAddr >= CHIP_SPAN ? 1 : 0;
  const unsigned char mapBlock = addrToBlockNum(cartAddr);
  const unsigned char top = static_cast<unsigned char>(getBootBlockStart() + 3);
  fb.number = mapBlock > top ? top : mapBlock;
  fb.start = static_cast<unsigned long>(blockNumToAddr(fb.chip, fb.number));
  fb.size = static_cast<unsigned long>(blockSize(fb.number));
  return fb;
}

bool readFlashBlock(const FlashBlock& fb, std::vector<unsigned char>* bytes) {
  bytes->resize(fb.size);
  for (unsigned long at = 0; at < fb.size; at += ROM_READ_BYTES) {
    const unsigned long left = fb.size - at;
    const unsigned char packets =
        static_cast<unsigned char>(left < ROM_READ_BYTES ? left / PACKET_SIZE : ROM_READ_PACKETS);
    const unsigned int offset = static_cast<unsigned int>((fb.start + at) & CHIP_OFFSET_MASK);
    if (!read_64xN_bytes(bytes->data() + at, offset, fb.chip, packets)) {
      printWindow("restoreSaveGameToCart: reading chip %d offset 0x%06X before its erase failed",
                  fb.chip, offset);
      return false;
    }
  }
  return true;
}

std::vector<FlashBlock> flashBlocksToErase(const SaveGame& save) {
  std::vector<FlashBlock> blocks;
  for (const SaveBlock& b : save.blocks) {
    const FlashBlock fb = flashBlockAt(b.cartAddr);
    const auto same = [&fb](const FlashBlock& o) { return o.start == fb.start; };
    if (std::find_if(blocks.begin(), blocks.end(), same) == blocks.end()) blocks.push_back(fb);
  }
  std::sort(blocks.begin(), blocks.end(),
            [](const FlashBlock& a, const FlashBlock& b) { return a.start < b.start; });
  return blocks;
}

bool eraseForBlock(const SaveBlock& block, EraseRun& run) {
  const FlashBlock fb = flashBlockAt(block.cartAddr);
  bool& flag = run.erased[fb.chip * BLOCKS_PER_CHIP + fb.number];
  if (!flag) return eraseKeeping(block, fb, run, flag);
  return awaitErased(block);
}

bool anyErased(const EraseRun& run) {
  return std::find(std::begin(run.erased), std::end(run.erased), true) != std::end(run.erased);
}

bool writeSaveRequest(unsigned char chip, unsigned int chipOffset,
                      const unsigned char data[SAVE_REQUEST_BYTES], unsigned char turbo) {
  if (flash_write_32_bytes(chipOffset, data, chip, turbo)) return true;
  printWindow("restoreSaveGameToCart: the write request for chip %d offset 0x%06X failed", chip,
              chipOffset);
  return false;
}
