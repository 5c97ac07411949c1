/*
 * Converts between a full cartridge image and the flash blocks that make up a save. Reading takes
 * the image as one record at address 0, then cuts it into flash blocks and keeps the save blocks
 * and those that differ from the padded ROM. Writing goes the other way and lays the blocks over a
 * padded copy of the ROM. Both directions pad by the same rule, so an image can be compared with
 * its ROM byte for byte.
 */
#include "ops/save_raw.h"

#include <algorithm>

#include "cart/blockmap.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "ops/image_report.h"
#include "ops/rom_header.h"

namespace {

constexpr unsigned char PADDING = 0xFF;

// The image size a ROM of `romBytes` is padded to; 0 for a ROM too large.
std::size_t paddedSize(std::size_t romBytes) {
  // The sizes rise, so the first that fits is the smallest: 0x90000 bytes pass over 0x80000 and
  // give 0x100000, while 0x400001 bytes fit none and give 0.
  for (std::size_t size : RAW_SAVE_SIZES)
    if (romBytes <= size) return size;
  return 0;
}

// The ROM must fit a cartridge size: for a larger one paddedSize gives 0 and the resize would
// empty the image.
std::vector<unsigned char> paddedRom(const std::vector<unsigned char>& rom) {
  std::vector<unsigned char> image = rom;
  image.resize(paddedSize(rom.size()), PADDING);
  return image;
}

// Both vectors must reach start + size, since std::equal checks no bounds.
bool sameRange(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
               unsigned long start, unsigned long size) {
  return std::equal(a.begin() + start, a.begin() + start + size, b.begin() + start);
}

// Every flash block of the image, in rising order.
std::vector<FlashBlockSpan> flashBlocksOf(std::size_t imageBytes) {
  const unsigned char mbit = chipMbitForRom(imageBytes);
  std::vector<FlashBlockSpan> out;
  // The step is the size of the block just pushed, so blocks of unequal size follow each other
  // without gaps; out.back() exists because the step runs after the push.
  for (unsigned long at = 0; at < imageBytes; at += out.back().size)
    out.push_back(flashBlockOf(mbit, at));
  return out;
}

bool isGameSaveBlock(const FlashBlockSpan& fb, const std::vector<ByteRange>& saves) {
  return std::any_of(saves.begin(), saves.end(),
                     [&fb](const ByteRange& r) { return r.start == fb.start; });
}

// The image belongs to the ROM when it is the ROM's padded size and starts
// with the ROM's header.
bool imageFitsRom(const std::vector<unsigned char>& image, const std::vector<unsigned char>& rom) {
  // A ROM too large pads to 0, which equals no accepted image size, so it is refused here as well.
  if (paddedSize(rom.size()) != image.size()) {
    printWindow("ares: the image holds 0x%lX bytes, the base ROM padded 0x%lX: it is not that "
                "ROM's save.",
                static_cast<unsigned long>(image.size()),
                static_cast<unsigned long>(paddedSize(rom.size())));
    return false;
  }
  // The length test comes first because sameRange would read past the end of a shorter ROM.
  if (rom.size() < ROM_HEADER_BYTES || !sameRange(image, rom, 0, ROM_HEADER_BYTES)) {
    printWindow("ares: the image's header differs from the base ROM's: it is not that ROM's "
                "save.");
    return false;
  }
  return true;
}

}  // namespace

bool parseRawSave(const std::vector<unsigned char>& file, SaveData* records, std::string* whyNot) {
  if (std::find(std::begin(RAW_SAVE_SIZES), std::end(RAW_SAVE_SIZES), file.size()) ==
      std::end(RAW_SAVE_SIZES)) {
    *whyNot = "not the size of a cartridge image";
    return false;
  }
  records->blocks = {{0, file}};
  return true;
}

bool rawSaveBlocks(const SaveData& records, const std::vector<unsigned char>& rom,
                   SaveData* blocks) {
  // Relies on the single record parseRawSave makes; front() needs at least one.
  const std::vector<unsigned char>& image = records.blocks.front().bytes;
  if (!rom.empty() && !imageFitsRom(image, rom)) return false;
  // Without a ROM the image is compared with itself: nothing differs, and only the usual save
  // blocks are kept. With one, imageFitsRom has made sure that both have the same length.
  const std::vector<unsigned char> base = rom.empty() ? image : paddedRom(rom);
  const std::vector<ByteRange> saves = gameSaveRanges(image.size());
  blocks->blocks.clear();
  for (const FlashBlockSpan& fb : flashBlocksOf(image.size())) {
    if (isGameSaveBlock(fb, saves) || !sameRange(image, base, fb.start, fb.size))
      blocks->blocks.push_back(
          {fb.start, std::vector<unsigned char>(image.begin() + fb.start,
                                                image.begin() + fb.start + fb.size)});
  }
  return true;
}

bool writeRawSave(const SaveData& blocks, const std::vector<unsigned char>& rom,
                  std::vector<unsigned char>* file, std::size_t* records) {
  if (paddedSize(rom.size()) == 0) {
    printWindow("ares: the base ROM holds 0x%lX bytes, more than any cartridge.",
                static_cast<unsigned long>(rom.size()));
    return false;
  }
  *file = paddedRom(rom);
  for (const SaveDataBlock& b : blocks.blocks) {
    // The limit is the ROM's own length, not the padded one, so a block in the padding is refused
    // and the copy stays inside the image. By then `file` may hold earlier blocks: use it only
    // after true.
    if (b.cartAddr + b.bytes.size() > rom.size()) {
      printWindow("ares: the block at cartridge address 0x%06lX ends past the end of the base "
                  "ROM (0x%lX bytes): it does not belong to that ROM.",
                  b.cartAddr, static_cast<unsigned long>(rom.size()));
      return false;
    }
    std::copy(b.bytes.begin(), b.bytes.end(), file->begin() + b.cartAddr);
  }
  *records = blocks.blocks.size();
  return true;
}
