#include "ops/save_neopop.h"

#include <algorithm>
#include <map>

#include "link/chip_address.h"
#include "link/log.h"
#include "ops/emulator_save_header.h"
#include "ops/savegame_file.h"

namespace {

constexpr std::size_t NEOPOP_MOST_BLOCKS = 256;  // mednafen refuses more
constexpr int NEOPOP_LENGTH_BYTES = 2;
constexpr unsigned long NEOPOP_MOST_RUN = 0xFFFF;

unsigned long long consoleAddr(unsigned long cartAddr) {
  return static_cast<unsigned long long>(cartToConsoleAddr(cartAddr));
}

unsigned long endOf(const SaveDataBlock& b) {
  return b.cartAddr + static_cast<unsigned long>(b.bytes.size());
}

// The emulator drops what lies past the ROM file's end: such a save is lost.
bool romHolds(const std::vector<unsigned char>& rom, const SaveDataBlock& b) {
  if (endOf(b) <= rom.size()) return true;
  printWindow("NeoPop: the save at NGPCaddr=0x%08llX ends past the end of the base ROM "
              "(0x%lX bytes): it does not belong to that ROM.",
              consoleAddr(b.cartAddr), static_cast<unsigned long>(rom.size()));
  return false;
}

// The blocks sorted, touching ones joined into one, as the emulator merges them.
std::vector<SaveDataBlock> spans(const SaveData& blocks) {
  std::vector<SaveDataBlock> sorted = blocks.blocks;
  std::sort(sorted.begin(), sorted.end(),
            [](const SaveDataBlock& a, const SaveDataBlock& b) { return a.cartAddr < b.cartAddr; });
  std::vector<SaveDataBlock> out;
  for (const SaveDataBlock& b : sorted) {
    if (!out.empty() && endOf(out.back()) == b.cartAddr &&
        chipOfAddress(b.cartAddr) == chipOfAddress(out.back().cartAddr)) {
      out.back().bytes.insert(out.back().bytes.end(), b.bytes.begin(), b.bytes.end());
    } else {
      out.push_back(b);
    }
  }
  return out;
}

// A piece as long as a flash block and starting at one would read back as a
// RACE block as well; a byte equal to the ROM at either end is left out.
// RACE's reading guesses the chip from the blocks, so every chip size counts.
void keepApartFromRace(const SaveDataBlock& span, const std::vector<unsigned char>& rom,
                       unsigned long* from, unsigned long* len) {
  const unsigned long start = span.cartAddr + *from;
  bool whole = false;
  for (unsigned char mbit : {4, 8, 16}) {
    const FlashBlockSpan fb = flashBlockOf(mbit, start);
    whole = whole || (fb.start == start && fb.size == *len);
  }
  if (!whole) return;
  if (span.bytes[*from + *len - 1] == rom[start + *len - 1]) {
    --*len;
  } else if (span.bytes[*from] == rom[start]) {
    ++*from;
    --*len;
  }
}

// The pieces of a span, each under 64 KiB, cut where a byte equals the ROM
// (that byte is left out: the ROM holds it). False when a piece cannot be cut.
bool cutSpan(const SaveDataBlock& span, const std::vector<unsigned char>& rom,
             std::vector<std::pair<unsigned long, unsigned long>>* pieces) {
  const unsigned long size = static_cast<unsigned long>(span.bytes.size());
  unsigned long pos = 0;
  while (size - pos > NEOPOP_MOST_RUN) {
    unsigned long cut = pos + NEOPOP_MOST_RUN;
    while (cut > pos && span.bytes[cut] != rom[span.cartAddr + cut]) --cut;
    if (cut == pos) {
      printWindow("NeoPop: the save from NGPCaddr=0x%08llX holds 64 KiB without a byte equal to "
                  "the base ROM to cut it at; the emulator would lose it.",
                  consoleAddr(span.cartAddr + pos));
      return false;
    }
    pieces->push_back({pos, cut - pos});
    pos = cut + 1;
  }
  if (pos < size) pieces->push_back({pos, size - pos});
  for (auto& piece : *pieces) keepApartFromRace(span, rom, &piece.first, &piece.second);
  return true;
}

}  // namespace

bool parseNeopopSave(const std::vector<unsigned char>& file, SaveData* records,
                     std::string* whyNot) {
  std::size_t count = 0;
  if (!parseEmulatorHeader(file, &count, whyNot)) return false;
  if (count > NEOPOP_MOST_BLOCKS || file.size() > EMULATOR_SAVE_MOST) {
    *whyNot = "more than 256 blocks or 16 MiB";
    return false;
  }
  records->blocks.clear();
  if (!parseEmulatorBlocks(file, count, NEOPOP_LENGTH_BYTES, &records->blocks, whyNot))
    return false;
  // The emulator writes its runs sorted and merged wherever they touch.
  for (std::size_t k = 1; k < records->blocks.size(); ++k) {
    const SaveDataBlock& before = records->blocks[k - 1];
    if (records->blocks[k].cartAddr <= endOf(before)) {
      *whyNot = "blocks that are not sorted apart";
      return false;
    }
  }
  return true;
}

bool neopopSaveBlocks(const SaveData& records, const std::vector<unsigned char>& rom,
                      SaveData* blocks) {
  const unsigned char mbit = chipMbitForRom(rom.size());
  std::map<unsigned long, SaveDataBlock> widened;  // by start: rising order, each once
  for (const SaveDataBlock& run : records.blocks) {
    if (!romHolds(rom, run)) return false;
    for (unsigned long at = run.cartAddr; at < endOf(run);) {
      const FlashBlockSpan fb = flashBlockOf(mbit, at);
      SaveDataBlock& b = widened[fb.start];
      if (b.bytes.empty()) {
        b.cartAddr = fb.start;
        const unsigned long end = std::min<unsigned long>(fb.start + fb.size, rom.size());
        b.bytes.assign(rom.begin() + fb.start, rom.begin() + end);
      }
      const unsigned long to = std::min(endOf(run), fb.start + fb.size);
      std::copy(run.bytes.begin() + (at - run.cartAddr), run.bytes.begin() + (to - run.cartAddr),
                b.bytes.begin() + (at - fb.start));
      at = to;
    }
  }
  blocks->blocks.clear();
  for (auto& entry : widened) blocks->blocks.push_back(entry.second);
  return true;
}

bool writeNeopopSave(const SaveData& blocks, const std::vector<unsigned char>& rom,
                     std::vector<unsigned char>* file, std::size_t* records) {
  for (const SaveDataBlock& b : blocks.blocks)
    if (!romHolds(rom, b)) return false;
  const std::vector<SaveDataBlock> merged = spans(blocks);
  std::vector<std::pair<const SaveDataBlock*, std::pair<unsigned long, unsigned long>>> pieces;
  for (const SaveDataBlock& span : merged) {
    std::vector<std::pair<unsigned long, unsigned long>> cut;
    if (!cutSpan(span, rom, &cut)) return false;
    for (const auto& piece : cut) pieces.push_back({&span, piece});
  }
  if (pieces.size() > NEOPOP_MOST_BLOCKS) {
    printWindow("NeoPop: the save needs %lu runs; mednafen reads at most %lu.",
                static_cast<unsigned long>(pieces.size()),
                static_cast<unsigned long>(NEOPOP_MOST_BLOCKS));
    return false;
  }
  startEmulatorSave(file, pieces.size());
  for (const auto& piece : pieces)
    appendEmulatorBlock(file, *piece.first, piece.second.first, piece.second.second,
                        NEOPOP_LENGTH_BYTES);
  finishEmulatorSave(file);
  *records = pieces.size();
  return true;
}
