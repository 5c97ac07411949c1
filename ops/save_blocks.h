#pragma once
// Where a game keeps its saves: the blocks a game cartridge leaves
// unprotected. A dump of a played cartridge differs from a fresh one there
// only.
#include <cstddef>
#include <vector>

struct ByteRange {
  unsigned long start;
  unsigned long size;
};

// The blocks the last detection with the protection read found unprotected.
std::vector<ByteRange> cartSaveRanges();

// For an image without its cartridge: the save blocks of a game cartridge of
// the image's size (4, 8, 16 or 2 x 16 Mbit); none for any other size.
std::vector<ByteRange> gameSaveRanges(std::size_t imageSize);

// Sets every byte of the ranges that lies inside the image to 0xFF, as the
// blocks of a cartridge never played.
void blankRanges(std::vector<unsigned char>* image, const std::vector<ByteRange>& ranges);
