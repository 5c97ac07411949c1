#pragma once
// Chip erase of one or both chips of the cartridge, and the erase of a
// single block.

// The longest a chip erase may take: the datasheets' maximum for each of a
// 16 Mbit chip's 35 blocks (15 s) added up, with room to spare.
constexpr int CHIP_ERASE_TIMEOUT_SECONDS = 600;

// `chipSel`: 0 chip 0, 1 chip 1, 2 both at once, anything else nothing.
// With a nonzero `wait`, polls each selected chip until it reads erased
// (bit 7 set at offset 0) or CHIP_ERASE_TIMEOUT_SECONDS have passed.
void erase_cart(unsigned char chipSel, unsigned char wait);

// The datasheets give 15 s at most for a block erase; twice that, and a block
// still not erased will not be.
constexpr double BLOCK_ERASE_TIMEOUT_SECONDS = 30.0;

// Sends the erase of the block holding `chipOffset` and awaits it. False,
// after a line starting with `who`, when the command failed or the byte at
// `chipOffset` never read erased.
bool eraseBlock(const char* who, unsigned char chip, unsigned int chipOffset);
// Polls the byte at `chipOffset` until it reads erased (0xFF), within
// BLOCK_ERASE_TIMEOUT_SECONDS; false after a line starting with `who`.
bool awaitBlockErased(const char* who, unsigned char chip, unsigned int chipOffset);
