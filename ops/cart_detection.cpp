/*
 * Runs cartridge detection for the operations and answers their questions from the chip sizes and
 * codes in the shared cartridge state. The answers describe the latest detection, so it has to run
 * first. The Turbo decision combines those codes with the user's setting.
 */
#include "ops/cart_detection.h"

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "cart/detect.h"
#include "cart/settings.h"
#include "link/chip_address.h"
#include "link/log.h"

bool detectCartForOperation(const Frontend& fe, unsigned char* totalMbit, bool readProtection,
                            bool verbose, CartReport report) {
  *totalMbit = 0;
  if (fe.showsCartAtEveryDetection()) report = CartReport::WholeCart;
  // An empty slot is not a failure: the result is then true with *totalMbit at 0, which backupRom
  // tests itself.
  return checkCart(totalMbit, nullptr, nullptr, nullptr, readProtection, verbose, report) !=
         CART_DETECTION_FAILED;
}

bool chipsFound() { return G_chipSize[0] + G_chipSize[1] > 0; }

// Adds up block sizes from block 0 until they cover the chip: size 0 gives 0 blocks, and a last
// block only partly needed still counts.
unsigned char blocksOfChip(unsigned char chip) {
  const unsigned long long chipBytes = static_cast<unsigned long long>(G_chipSize[chip])
                                       << MBIT_SHIFT;
  unsigned long long covered = 0;
  unsigned char blocks = 0;
  while (blocks < BLOCKS_PER_CHIP && covered < chipBytes) covered += blockSize(blocks++);
  return blocks;
}

bool isSolvaneCart() { return G_factoryProt[0] == 0x85 || G_factoryProt[0] == 0x83; }

bool mayBeBungFlashCart() {
  return G_factoryProt[0] == 0x81 && G_manufID[0] == 0x98 && G_manufID[1] == 0x92 &&
         G_deviceID[0] == 0x2F;
}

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
  // With any other setting the mode is off, without a notice.
  return 0;
}
