/*
 * Lists the address ranges of a cartridge's save blocks and fills such ranges with 0xFF in an
 * image. The list comes either from the globals G_chipSize and G_prot, which must be filled
 * beforehand, or from a fixed table matched by image size. blankRanges takes the ranges from
 * either source.
 */
#include "ops/save_blocks.h"

#include <algorithm>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "ops/rom_file.h"

namespace {

struct GameLayout {
  unsigned char chipMbit;
  std::vector<std::vector<unsigned char>> saveBlocks;  // per chip
};

// Each inner list is one chip, so the last row stands for two 16-Mbit chips.
const GameLayout GAME_LAYOUTS[] = {
    {4, {{6}}},
    {8, {{14, 16, 17}}},
    {16, {{32, 33}}},
    {16, {{32, 33}, {30, 31}}},
};

void addBlock(std::vector<ByteRange>* out, unsigned char chip0Mbit, unsigned char chip,
              unsigned char block) {
  out->push_back({static_cast<unsigned long>(blockNumToAddr(chip0Mbit, chip, block)),
                  static_cast<unsigned long>(blockSize(chip0Mbit, block))});
}

}  // namespace

std::vector<ByteRange> cartSaveRanges() {
  std::vector<ByteRange> out;
  for (unsigned char chip = 0; chip < 2; ++chip) {
    if (G_chipSize[chip] == 0) continue;
    // G_prot holds both chips back to back: chip 1's block 3 is at BLOCKS_PER_CHIP + 3.
    for (unsigned char block = 0; block < BLOCKS_PER_CHIP; ++block)
      if (G_prot[chip * BLOCKS_PER_CHIP + block] == 0) addBlock(&out, G_chipSize[0], chip, block);
  }
  return out;
}

std::vector<ByteRange> gameSaveRanges(std::size_t imageSize) {
  std::vector<ByteRange> out;
  for (const GameLayout& layout : GAME_LAYOUTS) {
    const std::size_t bytes = (static_cast<std::size_t>(layout.chipMbit) << MBIT_SHIFT) *
                              layout.saveBlocks.size();
    if (bytes != imageSize) continue;
    for (unsigned char chip = 0; chip < layout.saveBlocks.size(); ++chip)
      for (unsigned char block : layout.saveBlocks[chip])
        addBlock(&out, layout.chipMbit, chip, block);
  }
  return out;
}

void blankRanges(std::vector<unsigned char>* image, const std::vector<ByteRange>& ranges) {
  for (const ByteRange& r : ranges) {
    if (r.start >= image->size()) continue;
    // The end is cut to the image, or fill would write past it: start 100, size 50 in a 120-byte
    // image fills 100 to 119.
    const unsigned long end = std::min<unsigned long>(r.start + r.size, image->size());
    std::fill(image->begin() + r.start, image->begin() + end, 0xFF);
  }
}
