/*
 * Tells kinds of cartridge apart by comparing the stored identification codes with fixed values.
 */
#include "ops/cart_kind.h"

#include "cart/cart_state.h"

bool isSolvaneCart() { return G_factoryProt[0] == 0x85 || G_factoryProt[0] == 0x83; }

bool mayBeBungFlashCart() {
  return G_factoryProt[0] == 0x81 && G_manufID[0] == 0x98 && G_manufID[1] == 0x92 &&
         G_deviceID[0] == 0x2F;
}
