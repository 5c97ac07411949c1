#include "cart/detect.h"

#include <unistd.h>

#include <cstring>

#include "cart/cart_state.h"
#include "cart/flash_commands.h"
#include "link/log.h"
#include "link/transfers.h"

namespace {

bool g_reportEveryDetection = false;

constexpr unsigned char ABSENT_BUS_BYTE = 0x90;  // an empty position echoes the autoselect command
constexpr unsigned int MAIN_BLOCK = 0x10000;
constexpr unsigned int ROM_NAME_OFFSET = 0x24;
// Chip offsets of the three boot blocks after the first, from its start.
constexpr unsigned int UPPER_BOOT_BLOCKS[] = {0x8000, 0xA000, 0xC000};

void identify(unsigned char chip) {
  switch (G_deviceID[chip]) {
    case 0xAB:
      G_chipSize[chip] = 4;
      G_bootBlockStartAddr[chip] = 0x70000;
      break;
    case 0x2C:
      G_chipSize[chip] = 8;
      G_bootBlockStartAddr[chip] = 0xF0000;
      break;
    default:
      G_chipSize[chip] = 16;
      G_bootBlockStartAddr[chip] = 0x1F0000;
      break;
  }
}

void printIds(unsigned char chip, unsigned char* manufID, unsigned char* deviceID,
              unsigned char* factoryProt) {
  if (!manufID && !deviceID && !factoryProt) return;
  printWindow("Chip #%d info:", chip);
  if (manufID) {
    printWindow("  ManufID  = 0x%02X", G_manufID[chip]);
    *manufID = G_manufID[chip];
  }
  if (deviceID) {
    printWindow("  DeviceID = 0x%02X", G_deviceID[chip]);
    *deviceID = G_deviceID[chip];
  }
  if (factoryProt) {
    printWindow("  FactoryProt = 0x%02X", G_factoryProt[chip]);
    *factoryProt = G_factoryProt[chip];
  }
}

void readBlockProtection(unsigned char chip, int block, unsigned int offset, bool verbose) {
  unsigned char status = read_byte(offset + AUTOSELECT_PROTECTION_OFFSET, chip);
  G_prot[chip * BLOCKS_PER_CHIP + block] = status;
  if (verbose)
    printWindow(" Block %02d (0x%06X) %s", block, offset, status ? "Protected" : "Unprotected");
}

// The 64 KiB blocks up to and including the first boot block, then the other
// three boot blocks.
void readProtectionMap(unsigned char chip, bool verbose) {
  if (verbose) printWindow("Chip #%d block protection:", chip);
  int block = 0;
  for (unsigned int offset = 0; offset <= G_bootBlockStartAddr[chip]; offset += MAIN_BLOCK)
    readBlockProtection(chip, block++, offset, verbose);
  for (unsigned int upper : UPPER_BOOT_BLOCKS)
    readBlockProtection(chip, block++, G_bootBlockStartAddr[chip] + upper, verbose);
}

// Leaves autoselect mode; the chip needs the pauses before it reads array
// data again.
void closeChip(unsigned char chip) {
  flashReset(chip, 20);
  usleep(1);
  read_byte(0, chip);
  usleep(20);
}

// True when the chip answered.
bool detectChip(unsigned char chip, unsigned char* manufID, unsigned char* deviceID,
                unsigned char* factoryProt, bool readProtection, bool verbose) {
  flashReset(chip);
  flashAutoselect(chip);
  G_manufID[chip] = read_byte(AUTOSELECT_MANUF_OFFSET, chip);
  G_deviceID[chip] = read_byte(AUTOSELECT_DEVICE_OFFSET, chip);
  G_factoryProt[chip] = read_byte(AUTOSELECT_FACTORY_OFFSET, chip);
  if (G_manufID[chip] == ABSENT_BUS_BYTE && G_deviceID[chip] == ABSENT_BUS_BYTE &&
      G_factoryProt[chip] == ABSENT_BUS_BYTE)
    return false;
  identify(chip);
  printIds(chip, manufID, deviceID, factoryProt);
  if (readProtection) readProtectionMap(chip, verbose);
  closeChip(chip);
  return true;
}

}  // namespace

void readRomName() {
  for (int j = 0; j < ROM_NAME_LENGTH; ++j)
    G_cartRomName[j] = static_cast<char>(read_byte(ROM_NAME_OFFSET + j, 0));
  G_cartRomName[ROM_NAME_LENGTH] = 0;
}

void reportEveryDetection(bool on) { g_reportEveryDetection = on; }

int checkCart(unsigned char* totalMbit, unsigned char* manufID, unsigned char* deviceID,
              unsigned char* factoryProt, bool readProtection, bool verbose) {
  unsigned char reported[3] = {};
  if (g_reportEveryDetection) {
    if (!manufID) manufID = &reported[0];
    if (!deviceID) deviceID = &reported[1];
    if (!factoryProt) factoryProt = &reported[2];
  }
  std::memset(G_prot, 1, sizeof G_prot);
  G_chipSize[0] = G_chipSize[1] = 0;
  bool detected = false;
  for (unsigned char chip = 0; chip < 2; ++chip)
    detected = detectChip(chip, manufID, deviceID, factoryProt, readProtection, verbose) || detected;
  if (!detected) {
    printWindow("No cart detected!");
    return -1;
  }
  const unsigned char total = static_cast<unsigned char>(G_chipSize[0] + G_chipSize[1]);
  *totalMbit = total;
  if (readProtection && !g_reportEveryDetection) return total;
  readRomName();
  printWindow("%dmbit cart detected.", total);
  printWindow("ROM name: '%s'", G_cartRomName);
  return total;
}
