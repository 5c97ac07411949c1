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
