#pragma once
// Chip erase of one or both chips of the cartridge.

// The longest a chip erase may take: the datasheets' maximum for each of a
// 16 Mbit chip's 35 blocks (15 s) added up, with room to spare.
constexpr int CHIP_ERASE_TIMEOUT_SECONDS = 600;

// `chipSel`: 0 chip 0, 1 chip 1, 2 both at once, anything else nothing.
// With a nonzero `wait`, polls each selected chip until it reads erased
// (bit 7 set at offset 0) or CHIP_ERASE_TIMEOUT_SECONDS have passed.
void erase_cart(unsigned char chipSel, unsigned char wait);
