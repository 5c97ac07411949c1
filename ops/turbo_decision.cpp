/*
 * Resolves the Turbo Mode setting to a flag, consulting the detected cartridge only when the
 * setting is automatic.
 */
#include "ops/turbo_decision.h"

#include "ops/cart_kind.h"
#include "cart/settings.h"
#include "link/log.h"

unsigned char decideTurboMode() {
  if (G_unlockBypassMode == TURBO_AUTO) {
    const bool solvane = isSolvaneCart();
    printWindow("");
    printWindow(solvane ? "Turbo Mode ON for Solvane cartridge!"
                        : "Turbo Mode OFF for non-Solvane cartridge!");
    printWindow("");
    return solvane ? 1 : 0;
  }
  if (G_unlockBypassMode == TURBO_ON) {
    printWindow("");
    printWindow("Turbo Mode forced ON!");
    printWindow("Verification is recommended!");
    printWindow("");
    return 1;
  }
  // Every setting other than automatic or forced on ends here, without a notice.
  return 0;
}
