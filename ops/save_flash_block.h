#pragma once
// The flash block a save-game's block falls into: what a restore erases
// whole, and what its safety copy keeps.
#include <vector>

// The flash block that holds a cartridge address, as the chip has it (the
// block map calls a small chip's top block 34 and gives it 64 KiB).
struct FlashBlock {
  unsigned char chip;
  unsigned char number;  // as detection numbers it in the protection map
  unsigned long start;   // cartridge address
  unsigned long size;
};

FlashBlock flashBlockAt(unsigned long cartAddr);

// The bytes of a whole flash block; false after a line naming the failed read.
bool readFlashBlock(const FlashBlock& fb, std::vector<unsigned char>* bytes);
