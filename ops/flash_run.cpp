#include "ops/flash_run.h"

#include "cart/settings.h"

bool FlashRun::writesCurrentChip() const { return chip != skipChip; }

void FlashRun::advance(unsigned int n) {
  offset += n;
  const float done = static_cast<float>(offset) / static_cast<float>(writeLength);
  // The bar never shows complete before the end check has passed.
  fraction = done >= 1.0f ? 0.99f : done;
}
