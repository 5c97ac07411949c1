/*
 * Reads and writes save files whose block records each hold exactly one flash block. Reading goes
 * from the header's count through the records to a check of each against the chip size worked out
 * from the save itself. Writing makes all its checks before touching the output, so a refused save
 * leaves `file` and `records` as they were.
 */
#include "ops/save_race.h"

#include "link/log.h"
#include "ops/emulator_save_header.h"
#include "ops/savegame_file.h"

namespace {

constexpr std::size_t RACE_MOST_BLOCKS = SAVEGAME_MAX_BLOCKS_PER_CHIP;
constexpr int RACE_LENGTH_BYTES = 4;

// The chip size decides where flash blocks start and end. The ROM's length settles it when there
// is a ROM, otherwise the save's own blocks must.
unsigned char chipMbit(const SaveData& save, const std::vector<unsigned char>& rom) {
  return rom.empty() ? chipMbitForSave(save) : chipMbitForRom(rom.size());
}

bool wholeFlashBlock(unsigned char mbit, const SaveDataBlock& b) {
  const FlashBlockSpan fb = flashBlockOf(mbit, b.cartAddr);
  return fb.start == b.cartAddr && fb.size == b.bytes.size();
}

}  // namespace

bool parseRaceSave(const std::vector<unsigned char>& file, SaveData* records, std::string* whyNot) {
  std::size_t count = 0;
  if (!parseEmulatorHeader(file, &count, whyNot)) return false;
  // Tested before any record is parsed. The message spells the limit out, so it has to change
  // together with RACE_MOST_BLOCKS.
  if (count > RACE_MOST_BLOCKS) {
    *whyNot = "more than 35 blocks";
    return false;
  }
  records->blocks.clear();
  if (!parseEmulatorBlocks(file, count, RACE_LENGTH_BYTES, &records->blocks, whyNot)) return false;
  // The size depends on the blocks as a whole, so this check needs a second pass. When it fails,
  // `records` stays filled: use it only after true.
  const unsigned char mbit = chipMbitForSave(*records);
  for (const SaveDataBlock& b : records->blocks) {
    if (!wholeFlashBlock(mbit, b)) {
      *whyNot = "a block that is not one whole flash block";
      return false;
    }
  }
  return true;
}

// parseRaceSave let through whole flash blocks only, so no bytes of the ROM are needed to complete
// them.
bool raceSaveBlocks(const SaveData& records, const std::vector<unsigned char>&, SaveData* blocks) {
  *blocks = records;
  return true;
}

bool writeRaceSave(const SaveData& blocks, const std::vector<unsigned char>& rom,
                   std::vector<unsigned char>* file, std::size_t* records) {
  if (blocks.blocks.size() > RACE_MOST_BLOCKS) {
    printWindow("RACE reads at most %lu blocks; this save has %lu.",
                static_cast<unsigned long>(RACE_MOST_BLOCKS),
                static_cast<unsigned long>(blocks.blocks.size()));
    return false;
  }
  const unsigned char mbit = chipMbit(blocks, rom);
  for (const SaveDataBlock& b : blocks.blocks) {
    // RACE would keep only the first flash block of a longer one; a part of
    // one could not be told from NeoPop's run when read back.
    if (!wholeFlashBlock(mbit, b)) {
      printWindow("RACE keeps whole flash blocks: the block at NGPCaddr=0x%08llX (0x%lX bytes) is "
                  "not one.",
                  static_cast<unsigned long long>(cartToConsoleAddr(b.cartAddr)),
                  static_cast<unsigned long>(b.bytes.size()));
      return false;
    }
  }
  startEmulatorSave(file, blocks.blocks.size());
  for (const SaveDataBlock& b : blocks.blocks)
    appendEmulatorBlock(file, b, 0, static_cast<unsigned long>(b.bytes.size()), RACE_LENGTH_BYTES);
  finishEmulatorSave(file);
  *records = blocks.blocks.size();
  return true;
}
