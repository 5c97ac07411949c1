#include "cart/detect.h"

#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "cart/chip_types.h"
#include "cart/flash_commands.h"
#include "cart/printable_text.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/transfers.h"

namespace {

constexpr unsigned char ABSENT_BUS_BYTE = 0x90;  // an empty position echoes the autoselect command

// A failed byte read yields 0, which would pass for a code, a size, a name
// byte or "Unprotected". Every line and every value of a detection is made
// only from exchanges that all succeeded; at the first failure it stops, so
// each step needs to check only the exchanges since it began.
bool heardSince(unsigned long failuresBefore) { return transferFailures() == failuresBefore; }

enum class Chip { Absent, Present, Failed };

void identify(unsigned char chip) {
  const ChipType& type = chipTypeOfDevice(G_deviceID[chip]);
  G_chipSize[chip] = type.sizeMbit;
  G_bootBlockStartAddr[chip] = type.bootBlockStart * MAIN_BLOCK_SIZE;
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

bool readBlockProtection(unsigned char chip, int block, unsigned int offset, bool verbose) {
  const unsigned long failuresBefore = transferFailures();
  unsigned char status = read_byte(offset + AUTOSELECT_PROTECTION_OFFSET, chip);
  if (!heardSince(failuresBefore)) return false;
  G_prot[chip * BLOCKS_PER_CHIP + block] = status;
  if (verbose)
    printWindow(" Block %02d (0x%06X) %s", block, offset, status ? "Protected" : "Unprotected");
  return true;
}

// The 64 KiB blocks up to and including the first boot block, then the other
// three boot blocks. False at the first read that failed.
bool readProtectionMap(unsigned char chip, bool verbose) {
  if (verbose) printWindow("Chip #%d block protection:", chip);
  int block = 0;
  for (unsigned int offset = 0; offset <= G_bootBlockStartAddr[chip]; offset += MAIN_BLOCK_SIZE)
    if (!readBlockProtection(chip, block++, offset, verbose)) return false;
  for (std::size_t i = 1; i < std::size(BOOT_BLOCK_OFFSETS); ++i) {
    const unsigned int offset = G_bootBlockStartAddr[chip] + BOOT_BLOCK_OFFSETS[i];
    if (!readBlockProtection(chip, block++, offset, verbose)) return false;
  }
  return true;
}

// Leaves autoselect mode; the chip needs the pauses before it reads array
// data again.
void closeChip(unsigned char chip) {
  flashReset(chip, 20);
  std::this_thread::sleep_for(std::chrono::microseconds(1));
  read_byte(0, chip);
  std::this_thread::sleep_for(std::chrono::microseconds(20));
}

Chip detectChip(unsigned char chip, unsigned char* manufID, unsigned char* deviceID,
                unsigned char* factoryProt, bool readProtection, bool verbose) {
  const unsigned long failuresBefore = transferFailures();
  flashReset(chip);
  flashAutoselect(chip);
  G_manufID[chip] = read_byte(AUTOSELECT_MANUF_OFFSET, chip);
  G_deviceID[chip] = read_byte(AUTOSELECT_DEVICE_OFFSET, chip);
  G_factoryProt[chip] = read_byte(AUTOSELECT_FACTORY_OFFSET, chip);
  if (!heardSince(failuresBefore)) return Chip::Failed;
  if (G_manufID[chip] == ABSENT_BUS_BYTE && G_deviceID[chip] == ABSENT_BUS_BYTE &&
      G_factoryProt[chip] == ABSENT_BUS_BYTE)
    return Chip::Absent;
  identify(chip);
  printIds(chip, manufID, deviceID, factoryProt);
  if (readProtection && !readProtectionMap(chip, verbose)) return Chip::Failed;
  closeChip(chip);
  return heardSince(failuresBefore) ? Chip::Present : Chip::Failed;
}

// No chip known, every block taken as protected: where each detection
// starts from.
void forgetChips() {
  std::memset(G_prot, 1, sizeof G_prot);
  G_chipSize[0] = G_chipSize[1] = 0;
}

// Leaves the state of "no cartridge", so that nothing is read, erased or
// written on the strength of what was heard before the failure.
int detectionFailed() {
  forgetChips();
  G_cartRomName[0] = 0;
  printWindow("Cart detection failed: the linker did not answer every request.");
  return CART_DETECTION_FAILED;
}

}  // namespace

bool readRomName() {
  const unsigned long failuresBefore = transferFailures();
  char name[ROM_NAME_LENGTH + 1] = {};
  for (int j = 0; j < ROM_NAME_LENGTH; ++j)
    name[j] = static_cast<char>(read_byte(ROM_NAME_OFFSET + j, 0));
  if (!heardSince(failuresBefore)) return false;
  std::memcpy(G_cartRomName, name, sizeof name);
  return true;
}

int checkCart(unsigned char* totalMbit, unsigned char* manufID, unsigned char* deviceID,
              unsigned char* factoryProt, bool readProtection, bool verbose, CartReport report) {
  unsigned char reported[3] = {};
  if (report == CartReport::WholeCart) {
    if (!manufID) manufID = &reported[0];
    if (!deviceID) deviceID = &reported[1];
    if (!factoryProt) factoryProt = &reported[2];
  }
  forgetChips();
  bool detected = false;
  for (unsigned char chip = 0; chip < 2; ++chip) {
    const Chip found = detectChip(chip, manufID, deviceID, factoryProt, readProtection, verbose);
    if (found == Chip::Failed) return detectionFailed();
    detected = found == Chip::Present || detected;
  }
  if (!detected) {
    printWindow("No cart detected!");
    return -1;
  }
  const unsigned char total = static_cast<unsigned char>(G_chipSize[0] + G_chipSize[1]);
  *totalMbit = total;
  if (readProtection && report == CartReport::AsAsked) return total;
  if (!readRomName()) return detectionFailed();
  printWindow("%dmbit cart detected.", total);
  printWindow("ROM name: '%s'", printableText(G_cartRomName).c_str());
  return total;
}
