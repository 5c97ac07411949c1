#include "ops/flash_erase.h"

#include "cart/clock.h"
#include "cart/erase.h"
#include "cart/settings.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/flash_run.h"

namespace {

constexpr unsigned char ERASE_DONE_BIT = 0x80;

// While the erase runs, bit 7 reads 0 and successive reads differ (the toggle
// bit); a status that repeats means the chip is not erasing. The bar sweeps
// down from full, once per poll, since the erase gives no measure of progress.
bool awaitErase(Frontend& fe, unsigned char chip) {
  const double deadline = monotonicSeconds() + CHIP_ERASE_TIMEOUT_SECONDS;
  unsigned char previous = 0;
  float fraction = 1.0f;
  for (;;) {
    const unsigned char status = read_byte(0, chip);
    fraction = static_cast<float>(static_cast<double>(fraction) - 0.001);
    if (!(fraction > 0)) fraction = 1.0f;
    if (status == previous) break;
    fe.progressSet(fraction);
    fe.handleEvents();
    if (status & ERASE_DONE_BIT) return true;
    if (monotonicSeconds() >= deadline) break;
    previous = status;
  }
  printWindow("Not able to erase chip %d!", chip);
  return false;
}

bool eraseAndWait(Frontend& fe, bool chip0, bool chip1) {
  if (chip0 || chip1) erase_cart(chip0 && chip1 ? 2 : chip0 ? 0 : 1, 0);
  if (chip0 && !awaitErase(fe, 0)) return false;
  return !chip1 || awaitErase(fe, 1);
}

}  // namespace

bool eraseForFlash(Frontend& fe, unsigned int writeLength) {
  fe.progressOpen("Erasing Cartridge");
  fe.progressSet(0);
  // Cancel is not looked at here: an erase once started cannot be stopped.
  const bool erased = eraseAndWait(fe, skipChip != 0, writeLength > CHIP_SPAN && skipChip != 1);
  fe.progressClose();
  return erased;
}
