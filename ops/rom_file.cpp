#include "ops/rom_file.h"

#include "link/log.h"

unsigned int compareRomSize(unsigned int romSize, unsigned int flashSize,
                            const RomSizeLines& lines) {
  if (flashSize < romSize) {
    printWindow("Warning! ROM size of %d bytes is", static_cast<int>(romSize));
    printWindow(lines.larger, static_cast<int>(flashSize));
    return flashSize;
  }
  if (flashSize > romSize) {
    printWindow("ROM size of %d bytes is", static_cast<int>(romSize));
    printWindow(lines.smaller, static_cast<int>(flashSize));
  }
  return romSize;
}
