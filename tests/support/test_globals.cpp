#include "support/test_globals.h"

#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/settings.h"
#include "ops/flash_readback.h"
#include "ops/image_report.h"
#include "ops/known_dumps.h"
#include "ops/savegame_safety_copy.h"

void resetTestGlobals() {
  resetCartState();
  resetSettings();
  // What the command line's options set; the GUI leaves them as they start.
  G_flashReadBack = true;
  G_refuseUnlicensedRom = false;
  G_userDumpLists.clear();
  setMonotonicClockForTests(nullptr);
  setWallClockForTests(nullptr);
}
