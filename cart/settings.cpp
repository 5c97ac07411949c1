/*
 * Holds the settings as plain globals; resetSettings repeats the initialisers, so change both
 * together.
 */
#include "cart/settings.h"

unsigned char G_unlockBypassMode = TURBO_AUTO;
unsigned int write_N = 512;
int skipChip = -1;
const unsigned int ws1_addr = 0x5555;
const unsigned int ws2_addr = 0x2AAA;
const unsigned int ws3_addr = 0x5555;

void resetSettings() {
  G_unlockBypassMode = TURBO_AUTO;
  write_N = 512;
  skipChip = -1;
}
