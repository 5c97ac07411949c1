#include "cart/erase.h"

#include "cart/clock.h"
#include "cart/flash_commands.h"
#include "link/log.h"
#include "link/transfers.h"

namespace {

// While the erase runs, bit 7 of every read is 0; erased bytes read FF.
void waitForErase(unsigned char chip) {
  printWindow("Waiting for chip %d to be erased.", chip);
  const double deadline = monotonicSeconds() + CHIP_ERASE_TIMEOUT_SECONDS;
  while (!(read_byte(0, chip) & 0x80)) {
    if (monotonicSeconds() >= deadline) {
      printWindow("Chip %d did not finish erasing within %d seconds.", chip,
                  CHIP_ERASE_TIMEOUT_SECONDS);
      return;
    }
  }
}

}  // namespace

void erase_cart(unsigned char chipSel, unsigned char wait) {
  const bool chip0 = chipSel == 0 || chipSel == 2;
  const bool chip1 = chipSel == 1 || chipSel == 2;
  // Both commands go out before any wait, so two chips erase side by side.
  if (chip0) flashChipErase(0);
  if (chip1) flashChipErase(1);
  if (!wait) return;
  if (chip0) waitForErase(0);
  if (chip1) waitForErase(1);
}

// While an erase runs every read returns status, whose toggle bit flips from
// read to read. The same value twice, not 0xFF, means no erase is running and
// the byte is not erased: a protected block, no chip, or reads that fail.
bool awaitBlockErased(const char* who, unsigned char chip, unsigned int chipOffset) {
  const double deadline = monotonicSeconds() + BLOCK_ERASE_TIMEOUT_SECONDS;
  int previous = -1;
  for (;;) {
    const unsigned char byte = read_byte(chipOffset, chip);
    if (byte == 0xFF) return true;
    if (byte == previous || monotonicSeconds() >= deadline) break;
    previous = byte;
  }
  printWindow("%s: chip %d offset 0x%06X did not read erased", who, chip, chipOffset);
  return false;
}

bool eraseBlock(const char* who, unsigned char chip, unsigned int chipOffset) {
  if (!flashBlockErase(chipOffset, chip)) {
    printWindow("%s: the erase command for chip %d offset 0x%06X failed", who, chip, chipOffset);
    return false;
  }
  return awaitBlockErased(who, chip, chipOffset);
}
