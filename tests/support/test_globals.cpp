#include "support/test_globals.h"

#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/settings.h"
#include "ops/known_dumps.h"
#include "ops/savegame_restore.h"

void resetTestGlobals() {
  resetCartState();
  resetSettings();
  setMonotonicClockForTests(nullptr);
  setWallClockForTests(nullptr);
  forgetDumpLists();
}
