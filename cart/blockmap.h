#pragma once
// Erase-block layout of the cartridge's top-boot-block flash chips: 64 KiB
// blocks from the bottom, then 32, 8, 8 and 16 KiB blocks at the top. Both
// chips are laid out by chip 0's size, read afresh from G_chipSize each call.
// Block numbers above a small chip's last block alias its top 16 KiB block
// (same address) but report a 64 KiB size.

// First block of the boot-block area: 7, 15 or 31 for 4, 8 or 16 Mbit, else 0.
unsigned char getBootBlockStart();
// Cartridge address of the first byte of a block; any nonzero chip is chip 1.
unsigned long long blockNumToAddr(unsigned char chip, unsigned char blockNum);
// Size in bytes of a block (the same on both chips).
unsigned long long blockSize(unsigned char blockNum);
// Block holding a cartridge address, within that address's chip; 34 for the
// top block and for anything beyond the chip's end.
unsigned char addrToBlockNum(unsigned long addr);
