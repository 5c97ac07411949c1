#pragma once
// What the Cart Info and Protected Blocks buttons do, apart from the button.

// Identification of each chip, the total size and the ROM name.
void showCartInfo();
// The protection map of each chip, block by block.
void showProtectedBlocks();
// The protection map, and the cartridge as Cart Info shows it, from the one
// detection: the command line's protection listing.
void showCartAndProtectedBlocks();
