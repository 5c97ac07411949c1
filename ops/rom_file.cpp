/*
 * Compares a ROM image file with the cartridge's flash, once by size alone and once by checking
 * that the part past the cartridge's end is nothing but 0xFF.
 */
#include "ops/rom_file.h"

#include <algorithm>
#include <vector>

#include "link/log.h"

namespace {

bool onlyErasedBytesFrom(std::FILE* file, unsigned int from) {
  if (std::fseek(file, static_cast<long>(from), SEEK_SET) != 0) return false;
  std::vector<unsigned char> piece(ROM_READ_BYTES);
  std::size_t got = 0;
  while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0)
    if (std::any_of(piece.begin(), piece.begin() + got, [](unsigned char b) { return b != 0xFF; }))
      return false;
  // fread returns 0 at the end of the file and on an error alike; only without an error has the
  // whole tail been checked.
  return !std::ferror(file);
}

}  // namespace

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

unsigned int logPaddingPastEnd(std::FILE* file, unsigned int fileSize, unsigned int cartSize) {
  if (fileSize <= cartSize || cartSize == 0) return 0;
  const bool padding = onlyErasedBytesFrom(file, cartSize);
  std::rewind(file);
  if (!padding) return 0;
  // fileSize is above cartSize here, so this cannot wrap: a 1,048,576-byte file on a 524,288-byte
  // cartridge has 524,288 bytes of padding.
  const unsigned int bytes = fileSize - cartSize;
  if (bytes == 1)
    printWindow("The last byte of the file is 0xFF padding past the cartridge's end.");
  else
    printWindow("The last %u bytes of the file are 0xFF padding past the cartridge's end.", bytes);
  return bytes;
}
