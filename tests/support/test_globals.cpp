#include "support/test_globals.h"

#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/detect.h"
#include "cart/settings.h"
#include "ops/savegame_safety_copy.h"

void resetTestGlobals() {
  resetCartState();
  resetSettings();
  reportEveryDetection(false);
  setMonotonicClockForTests(nullptr);
  setWallClockForTests(nullptr);
}
