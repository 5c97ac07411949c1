/*
 * Reads the written part of the cartridge back and compares it with the file's bytes in memory.
 * `readBackFlash` works out the written stretch, then gives `readCart` a callback that passes each
 * request to `compareRequest`, which logs the address of a difference. The result tells a match of
 * the whole write length from a match of one chip's part.
 */
#include "ops/flash_readback.h"

#include <algorithm>

#include "cart/settings.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "ops/cart_read.h"
#include "ops/flash_run.h"
#include "ops/rom_file.h"

bool G_flashReadBack = true;

namespace {

// The ROM offsets this run wrote: a skipped chip was left as it was.
struct Stretch {
  unsigned int from;
  unsigned int to;
};

Stretch writtenStretch(unsigned int writeLength) {
  const unsigned int from = skipChip == 0 ? CHIP_SPAN : 0;
  const unsigned int to = skipChip == 1 ? std::min(writeLength, CHIP_SPAN) : writeLength;
  // With chip 0 skipped and a file that ends inside it, `from` lies past `to`; raising `to` gives
  // an empty stretch instead of an unsigned wrap in `to - from`.
  return {from, std::max(from, to)};
}

// False at the first byte that differs, which it names.
bool compareRequest(const unsigned char* rom, unsigned int to, unsigned int offset,
                    const unsigned char* bytes) {
  // The last request may reach past `to`, so just the bytes below it are compared.
  const unsigned int len = std::min(ROM_READ_BYTES, to - offset);
  const unsigned char* want = rom + offset;
  const auto diff = std::mismatch(bytes, bytes + len, want);
  if (diff.first == bytes + len) return true;
  printWindow("Read back differs at address 0x%06X: file 0x%02X, cartridge 0x%02X.",
              offset + static_cast<unsigned int>(diff.first - bytes), *diff.second, *diff.first);
  return false;
}

}  // namespace

ReadBack readBackFlash(Frontend& fe, const unsigned char* rom, unsigned int writeLength) {
  const Stretch s = writtenStretch(writeLength);
  if (s.from == s.to) return ReadBack::NothingWritten;
  printWindow("Reading back %u bytes to compare with the file.", s.to - s.from);
  fe.progressOpen("Reading back");
  fe.progressSet(0.0f);
  bool differed = false;
  const bool read = readCart(fe, s.from, s.to, [&](unsigned int offset, const unsigned char* b) {
    differed = !compareRequest(rom, s.to, offset, b);
    return !differed;
  });
  // Taken before the window closes, since a window no longer shown is what marks a cancel.
  const bool cancelled = !differed && !fe.progressShown();
  fe.progressClose();
  if (differed) {
    printWindow("Flashing failed: the cartridge does not hold the file.");
    return ReadBack::Failed;
  }
  if (!read || cancelled) {
    printWindow(cancelled ? "Read-back cancelled: the cartridge was written but not checked."
                          : "Read-back failed: the cartridge was written but not checked.");
    return ReadBack::Failed;
  }
  // The stretch is shorter than `writeLength` only when a skipped chip covers part of the file.
  return s.to - s.from == writeLength ? ReadBack::Equal : ReadBack::ChipEqual;
}
