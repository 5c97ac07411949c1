/*
 * Moves a run's offset and progress fraction together, and honours the skipped chip.
 */
#include "ops/flash_run.h"

#include "cart/settings.h"
#include "ops/progress_fraction.h"

bool FlashRun::writesCurrentChip() const { return chip != skipChip; }

void FlashRun::advance(unsigned int n) {
  offset += n;
  fraction = progressFraction(offset, writeLength);
}
