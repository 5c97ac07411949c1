#pragma once
// A save in memory, whichever file it came from or goes to: blocks of bytes at
// cartridge addresses (chip 0 from 0, chip 1 from 0x200000), in file order.
// Each emulator's layout reads into this form and writes out of it, so a
// conversion is one read and one write.
#include <cstddef>
#include <vector>

struct SaveDataBlock {
  unsigned long cartAddr = 0;
  std::vector<unsigned char> bytes;
};

struct SaveData {
  std::vector<SaveDataBlock> blocks;
};

// The flash block holding a cartridge address, on a cartridge whose chip 0
// has `chip0Mbit` (both chips are laid out alike).
struct FlashBlockSpan {
  unsigned char chip;
  unsigned char number;
  unsigned long start;  // cartridge address
  unsigned long size;
};
FlashBlockSpan flashBlockOf(unsigned char chip0Mbit, unsigned long cartAddr);

// Whether the bytes from `cartAddr` on lie in the one flash block holding it.
bool inOneFlashBlock(unsigned char chip0Mbit, unsigned long cartAddr, std::size_t len);

// Chip 0's size in Mbit when only the save's addresses tell it: the smallest
// chip (4, 8 or 16 Mbit) that holds every block of chip 0; 16 when a block
// lies in chip 1, which only cartridges of a 16-Mbit chip 0 have.
unsigned char chipMbitForSave(const SaveData& save);

// Chip 0's size in Mbit for a ROM image of `romBytes` (a smaller image sits
// on a 4-Mbit chip).
unsigned char chipMbitForRom(std::size_t romBytes);

// The save's bytes, all blocks together.
unsigned long saveDataBytes(const SaveData& save);
