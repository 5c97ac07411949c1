#include "ops/flash_changed.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/erase.h"
#include "cart/settings.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "ops/cart_detection.h"
#include "ops/cart_read.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/transfer_rate.h"

namespace {

constexpr const char* WHO = "flashChangedBlocks";  // starts the block erase's lines

// A block of the block map, by cartridge address (ROM offset).
struct Block {
  unsigned char chip;
  unsigned char number;
  unsigned int from;
  unsigned int to;
};

// The blocks of the chips this run writes, in rising address order: a chip
// that Write Processing skips is neither read, erased nor written.
std::vector<Block> writableBlocks() {
  std::vector<Block> blocks;
  for (unsigned char chip = 0; chip < 2; ++chip) {
    if (chip == skipChip) continue;
    const unsigned char count = blocksOfChip(chip);
    for (unsigned char n = 0; n < count; ++n) {
      const auto from = static_cast<unsigned int>(blockNumToAddr(chip, n));
      blocks.push_back({chip, n, from, from + static_cast<unsigned int>(blockSize(n))});
    }
  }
  return blocks;
}

// "chip 0 blocks 3, 4; chip 1 block 2"
std::string blockList(const std::vector<Block>& blocks) {
  std::string text;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const bool chipStarts = i == 0 || blocks[i - 1].chip != blocks[i].chip;
    if (chipStarts) {
      std::size_t onChip = 0;
      while (i + onChip < blocks.size() && blocks[i + onChip].chip == blocks[i].chip) ++onChip;
      text += (i ? "; chip " : "chip ") + std::to_string(blocks[i].chip) +
              (onChip == 1 ? " block " : " blocks ");
    } else {
      text += ", ";
    }
    text += std::to_string(blocks[i].number);
  }
  return text;
}

// Reads the compared blocks into `cart`, indexed by ROM offset. False after
// the lines saying why: a failed read or a cancel, before anything is erased.
bool readCompared(Frontend& fe, const std::vector<Block>& compared,
                  std::vector<unsigned char>* cart) {
  const unsigned int from = compared.front().from;
  const unsigned int to = compared.back().to;
  cart->assign(to, 0xFF);
  printWindow("Reading %u bytes of the cartridge to compare with the file.", to - from);
  fe.progressOpen("Comparing with the cartridge", to - from, Frontend::Unit::Bytes);
  const bool read = readCart(fe, from, to, [&](unsigned int offset, const unsigned char* b) {
    std::copy_n(b, std::min(ROM_READ_BYTES, to - offset), cart->begin() + offset);
    return true;
  });
  const bool failed = !read && fe.progressShown();
  if (failed) printWindow("Flashing refused: the cartridge could not be read. Nothing was erased.");
  const bool ok = !failed && !cancelledBeforeErase(fe);
  fe.progressClose();
  return ok;
}

bool differs(const Block& b, const std::vector<unsigned char>& want,
             const std::vector<unsigned char>& cart) {
  return !std::equal(want.begin() + b.from, want.begin() + b.to, cart.begin() + b.from);
}

// A block that reads all 0xFF is as an erase would leave it: programming it
// directly gives the file's bytes, and an erase would only cost its time.
bool blank(const Block& b, const std::vector<unsigned char>& cart) {
  return std::all_of(cart.begin() + b.from, cart.begin() + b.to,
                     [](unsigned char byte) { return byte == 0xFF; });
}

void logBlank(const std::vector<Block>& changed, const std::vector<unsigned char>& cart) {
  const auto count = static_cast<unsigned long>(std::count_if(
      changed.begin(), changed.end(), [&](const Block& b) { return blank(b, cart); }));
  if (count == 0) return;
  printWindow("%lu of them %s blank on the cartridge and written without an erase.", count,
              count == 1 ? "is" : "are");
}

void logPlan(std::size_t changed, std::size_t compared, std::size_t pastEnd) {
  printWindow("%lu of %lu blocks %s from the file.", static_cast<unsigned long>(changed),
              static_cast<unsigned long>(compared), changed == 1 ? "differs" : "differ");
  if (pastEnd == 1) printWindow("1 block past the file's end is left as it is.");
  if (pastEnd > 1)
    printWindow("%lu blocks past the file's end are left as they are.",
                static_cast<unsigned long>(pastEnd));
}

// The first differing block that is protected refuses the whole run: its
// erase would fail and leave the flash half done.
bool refuseProtected(const std::vector<Block>& changed) {
  for (const Block& b : changed) {
    if (!G_prot[b.chip * BLOCKS_PER_CHIP + b.number]) continue;
    refuseProtectedBlock(b.chip, b.number);
    return true;
  }
  return false;
}

// Nothing differs: nothing is erased or written.
bool alreadyEqual(const FlashJob& job) {
  const Stretch whole = writtenStretch(job.writeLength);
  const bool cartWhole = whole.to - whole.from == job.writeLength;
  // A file larger than the cartridge is not on it, however equal its first part.
  if (job.romSize > job.writeLength) return endFlash(ReadBack::AlreadyEqual, job);
  printWindow(cartWhole ? "The cartridge already equals the file."
                        : "The chip compared already equals its part of the file.");
  return true;
}

// Erases (unless blank) and writes each changed block in turn, so that a
// failure leaves at most one block erased. `want` holds what each block must
// end as, `cart` what the compare read found.
bool writeChanged(Frontend& fe, const FlashJob& job, const std::vector<Block>& changed,
                  const std::vector<unsigned char>& want, const std::vector<unsigned char>& cart) {
  unsigned long total = 0;
  for (const Block& b : changed) total += b.to - b.from;
  fe.progressOpen("Writing Cartridge", total, Frontend::Unit::Bytes);
  if (cancelledBeforeErase(fe)) {
    fe.progressClose();
    return false;
  }
  printWindow("Flashing '%s'", displayName(job.path));
  announceWriteMode(job.mode);
  const double start = monotonicSeconds();
  unsigned long done = 0;
  const Block* unwritten = nullptr;
  bool erasedSeen = false;  // the unwritten block's erase was seen to finish
  for (const Block& b : changed) {
    if (!fe.progressShown()) break;
    // Named before the command: once it may reach the chip, the block's old bytes are gone.
    // A blank block is named too: it stays erased where its writing stops.
    unwritten = &b;
    erasedSeen = false;
    if (!blank(b, cart) && !eraseBlock(WHO, b.chip, chipOffsetOf(b.from))) break;
    erasedSeen = true;
    FlashRun run(fe, want.data(), b.from, b.to, job.turbo, done);
    if (!runWriteMode(run, job.mode, write_N)) break;
    unwritten = nullptr;
    done += b.to - b.from;
  }
  fe.progressClose();
  if (done == total) {
    printWindow("Rewrote %lu %s (%lu bytes).", static_cast<unsigned long>(changed.size()),
                changed.size() == 1 ? "block" : "blocks", total);
    logTransferRate("Write", total, monotonicSeconds() - start);
    return true;
  }
  printWindow("Flashing aborted. Cart status unknown.");
  if (unwritten && !erasedSeen)
    printWindow("May be erased, not written: %s.", blockList({*unwritten}).c_str());
  else
    printWindow("Erased but not written: %s.",
                unwritten ? blockList({*unwritten}).c_str() : "none");
  adviseFlashAgain(job.path);
  return false;
}

}  // namespace

bool flashChangedBlocks(Frontend& fe, const FlashJob& job) {
  std::vector<Block> compared = writableBlocks();
  const auto pastEnd = std::find_if(compared.begin(), compared.end(),
                                    [&](const Block& b) { return b.from >= job.writeLength; });
  const std::size_t pastEndCount = static_cast<std::size_t>(compared.end() - pastEnd);
  compared.erase(pastEnd, compared.end());
  if (compared.empty()) return endFlash(ReadBack::NothingWritten, job);  // skipped chips alone
  std::vector<unsigned char> cart;
  if (!readCompared(fe, compared, &cart)) return false;
  // The file, then what the cartridge holds past the file's end up to the
  // end of its last block, which a rewrite of that block keeps.
  std::vector<unsigned char> want = cart;
  // A skipped chip 1 ends the compared blocks before the file's end.
  want.resize(std::max<std::size_t>(want.size(), job.writeLength));
  std::copy_n(job.rom, job.writeLength, want.begin());
  std::vector<Block> changed;
  std::copy_if(compared.begin(), compared.end(), std::back_inserter(changed),
               [&](const Block& b) { return differs(b, want, cart); });
  logPlan(changed.size(), compared.size(), pastEndCount);
  if (changed.empty()) return alreadyEqual(job);
  printWindow("Blocks to rewrite: %s.", blockList(changed).c_str());
  if (refuseProtected(changed)) return false;
  logBlank(changed, cart);
  if (!writeChanged(fe, job, changed, want, cart)) return false;
  std::vector<Stretch> written;
  for (const Block& b : changed) written.push_back({b.from, b.to});
  const ReadBack result = job.readBack ? readBackFlash(fe, want.data(), written, job.writeLength)
                                       : ReadBack::NotReadBack;
  return endFlash(result, job);
}
