#pragma once
// Erasing the flash blocks a save-game is written into: each at most once
// per restore, each awaited with a bound, and whatever the save does not
// hold of a flash block written back after its erase, so that a restore
// changes no byte the file does not hold.
#include <cstddef>
#include <vector>

#include "cart/cart_state.h"
#include "ops/savegame_file.h"

// The datasheets give 15 s at most for a block erase; twice that, and a block
// still not erased will not be.
constexpr double BLOCK_ERASE_TIMEOUT_SECONDS = 30.0;
constexpr std::size_t SAVE_REQUEST_BYTES = 32;  // a restore's flash write request

// The flash block that holds a cartridge address, as the chip has it (the
// block map calls a small chip's top block 34 and gives it 64 KiB).
struct FlashBlock {
  unsigned char chip;
  unsigned char number;  // as detection numbers it in the protection map
  unsigned long start;   // cartridge address
  unsigned long size;
};
FlashBlock flashBlockAt(unsigned long cartAddr);

// Every flash block a restore of `save` erases, each once, in rising address
// order (chip 0 before chip 1).
std::vector<FlashBlock> flashBlocksToErase(const SaveGame& save);
// The bytes of a whole flash block; false after a line naming the failed read.
bool readFlashBlock(const FlashBlock& fb, std::vector<unsigned char>* bytes);

// One flag per flash block of the cartridge (chip * 35 + block number): set
// once the block's erase has been sent during this restore.
using EraseFlags = bool[2 * BLOCKS_PER_CHIP];

struct EraseRun {
  const SaveGame& save;
  unsigned char turbo;  // for the write requests that put kept bytes back
  EraseFlags erased = {};
};

// Erases the flash block that holds `block` unless the flags say it is done,
// keeping the bytes of it that no block of the save holds, then waits until
// the block's first byte reads erased (0xFF). False, after a line saying so,
// when reading the kept bytes, the erase command or their write failed, or
// the byte never read 0xFF.
bool eraseForBlock(const SaveBlock& block, EraseRun& run);
// True once an erase has been sent: the cartridge no longer holds its old save.
bool anyErased(const EraseRun& run);

// One write request of a restore at a chip offset; false after a line naming it.
bool writeSaveRequest(unsigned char chip, unsigned int chipOffset,
                      const unsigned char data[SAVE_REQUEST_BYTES], unsigned char turbo);
