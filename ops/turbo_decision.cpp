#include "ops/turbo_decision.h"

#include "cart/cart_state.h"
#include "cart/settings.h"
#include "link/log.h"

namespace {

// The makers' own flash cartridge carries one of these in chip 0's further
// autoselect code; its chips take unlock bypass.
bool isSolvaneCart() { return G_factoryProt[0] == 0x85 || G_factoryProt[0] == 0x83; }

}  // namespace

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
  return 0;
}
