#pragma once
// Erase-block layout of the cartridge's top-boot-block flash chips: 64 KiB
// blocks from the bottom, then 32, 8, 8 and 16 KiB blocks at the top. Both
// chips are laid out by chip 0's size. Block numbers above a small chip's last
// block alias its top 16 KiB block (same address) but report a 64 KiB size.
//
// Each function comes twice: taking chip 0's size in Mbit, it depends on
// nothing else; without it, it reads that size afresh from G_chipSize, so it
// follows the latest detection.

constexpr unsigned int MAIN_BLOCK_SIZE = 0x10000;  // every block below the boot blocks
// The boot-block area is the chip's top 64 KiB; its blocks' offsets from its start.
constexpr unsigned int BOOT_BLOCK_OFFSETS[4] = {0x0000, 0x8000, 0xA000, 0xC000};

// First block of the boot-block area, as cart/chip_types.h gives it for the
// size (7, 15 or 31 for 4, 8 or 16 Mbit); 0 for a size no chip has.
unsigned char getBootBlockStart(unsigned char chip0Mbit);
unsigned char getBootBlockStart();
// Cartridge address of the first byte of a block; any nonzero chip is chip 1.
unsigned long long blockNumToAddr(unsigned char chip0Mbit, unsigned char chip,
                                  unsigned char blockNum);
unsigned long long blockNumToAddr(unsigned char chip, unsigned char blockNum);
// Size in bytes of a block (the same on both chips).
unsigned long long blockSize(unsigned char chip0Mbit, unsigned char blockNum);
unsigned long long blockSize(unsigned char blockNum);
// Block holding a cartridge address, within that address's chip; 34 for the
// top block and for anything beyond the chip's end.
unsigned char addrToBlockNum(unsigned char chip0Mbit, unsigned long addr);
unsigned char addrToBlockNum(unsigned long addr);
