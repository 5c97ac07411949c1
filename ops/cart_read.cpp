/*
 * Reads a range of the cartridge through one static buffer, handing each request's bytes to a
 * callback, and compares such bytes with expected data. The next request refills the buffer, so a
 * callback must copy what it wants to keep.
 */
#include "ops/cart_read.h"

#include <algorithm>

#include "link/chip_address.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/rom_file.h"

namespace {

unsigned char readBuf[ROM_READ_BYTES];

}  // namespace

bool readCart(Frontend& fe, unsigned int from, unsigned int to, const TakeRequest& take,
              unsigned long shownBefore) {
  if (!fe.progressShown()) return false;
  unsigned int offset = from;
  unsigned int shown = 0;  // the bar runs one request behind
  for (;;) {
    fe.progressSet(shownBefore + shown);
    fe.handleEvents();
    if (!read_64xN_bytes(readBuf, chipOffsetOf(offset), chipOfAddress(offset), ROM_READ_PACKETS)) {
      printWindow("Wut?! usb recv error..");
      return false;
    }
    if (!take(offset, readBuf)) return false;
    shown = offset - from;
    offset += ROM_READ_BYTES;
    // The end is tested before a cancel, so cancelling during the last request still gives true;
    // backupRom tests progressShown once more for that.
    if (offset >= to) return true;
    if (!fe.progressShown()) return false;
  }
}

bool requestMatches(const unsigned char* want, unsigned int from, unsigned int to,
                    unsigned int offset, const unsigned char* bytes) {
  // With from 0x150, to 0x160 and offset 0x100, a request reaching past 0x160 has 16 bytes
  // compared: bytes + 0x50 against want + 0.
  const unsigned int start = std::max(from, offset);
  const unsigned int end = std::min(to, offset + ROM_READ_BYTES);
  if (start >= end) return true;
  const unsigned char* read = bytes + (start - offset);
  const auto diff = std::mismatch(read, read + (end - start), want + (start - from));
  if (diff.first == read + (end - start)) return true;
  printWindow("Read back differs at address 0x%06X: file 0x%02X, cartridge 0x%02X.",
              start + static_cast<unsigned int>(diff.first - read), *diff.second, *diff.first);
  return false;
}
