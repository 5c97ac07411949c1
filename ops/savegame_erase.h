#pragma once
// Erasing the flash blocks a save-game is written into: each at most once
// per restore, each awaited with a bound.
#include "cart/cart_state.h"
#include "ops/savegame_file.h"

// The datasheets give 15 s at most for a block erase; twice that, and a block
// still not erased will not be.
constexpr double BLOCK_ERASE_TIMEOUT_SECONDS = 30.0;

// One flag per flash block of the cartridge (chip * 35 + block number): set
// once the block has been erased during this restore.
using EraseFlags = bool[2 * BLOCKS_PER_CHIP];

// Erases the flash block that holds `block` unless the flags say it is done,
// then waits until the block's first byte reads erased (0xFF). False, after a
// line saying so, when the erase command failed or the byte never read 0xFF.
bool eraseForBlock(const SaveBlock& block, EraseFlags& erased);
