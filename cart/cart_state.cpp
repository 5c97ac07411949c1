/*
 * Defines the globals that detection fills and the block map reads; static storage starts zeroed,
 * so no chip is known before the first detection.
 */
#include "cart/cart_state.h"

#include <cstring>

unsigned char G_chipSize[2];
unsigned char G_manufID[2];
unsigned char G_deviceID[2];
unsigned char G_factoryProt[2];
unsigned int G_bootBlockStartAddr[2];
unsigned char G_prot[2 * BLOCKS_PER_CHIP];
char G_cartRomName[ROM_NAME_LENGTH + 1];

void resetCartState() {
  std::memset(G_chipSize, 0, sizeof G_chipSize);
  std::memset(G_manufID, 0, sizeof G_manufID);
  std::memset(G_deviceID, 0, sizeof G_deviceID);
  std::memset(G_factoryProt, 0, sizeof G_factoryProt);
  std::memset(G_bootBlockStartAddr, 0, sizeof G_bootBlockStartAddr);
  // Zero means unprotected here, whereas a detection starts with every entry at 1.
  std::memset(G_prot, 0, sizeof G_prot);
  std::memset(G_cartRomName, 0, sizeof G_cartRomName);
}
