/*
 * Adds up block sizes from block 0 until they cover the chip's capacity; a chip of size 0 has no
 * blocks.
 */
#include "ops/chip_blocks.h"

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "ops/rom_file.h"

unsigned char blocksOfChip(unsigned char chip) {
  const unsigned long long chipBytes = static_cast<unsigned long long>(G_chipSize[chip])
                                       << MBIT_SHIFT;
  unsigned long long covered = 0;
  unsigned char blocks = 0;
  while (blocks < BLOCKS_PER_CHIP && covered < chipBytes) covered += blockSize(blocks++);
  return blocks;
}
