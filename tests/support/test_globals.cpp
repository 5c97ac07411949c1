/*
 * Puts back global state a test may have changed; null drops any clock a test installed.
 */
#include "support/test_globals.h"

#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/settings.h"
#include "ops/known_dumps.h"
#include "ops/save_safety_copy.h"

void resetTestGlobals() {
  resetCartState();
  resetSettings();
  setMonotonicClockForTests(nullptr);
  setWallClockForTests(nullptr);
  forgetDumpLists();
}
