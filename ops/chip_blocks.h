#pragma once
// The flash blocks a present chip really has, for the operations that walk
// them against the protection map.

// The blocks that make up the chip's own size (by the latest detection).
// Block numbers past a small chip's end alias its top block, so walking them
// would reach bytes the chip does not have.
unsigned char blocksOfChip(unsigned char chip);
