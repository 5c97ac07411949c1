#include "ops/save_flash_block.h"

#include "cart/blockmap.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/packets.h"
#include "link/transfers.h"
#include "ops/rom_file.h"

FlashBlock flashBlockAt(unsigned long cartAddr) {
  FlashBlock fb;
  fb.chip = chipOfAddress(cartAddr);
  const unsigned char mapBlock = addrToBlockNum(cartAddr);
  const unsigned char top = static_cast<unsigned char>(getBootBlockStart() + 3);
  fb.number = mapBlock > top ? top : mapBlock;
  fb.start = static_cast<unsigned long>(blockNumToAddr(fb.chip, fb.number));
  fb.size = static_cast<unsigned long>(blockSize(fb.number));
  return fb;
}

bool readFlashBlock(const FlashBlock& fb, std::vector<unsigned char>* bytes) {
  bytes->resize(fb.size);
  for (unsigned long at = 0; at < fb.size; at += ROM_READ_BYTES) {
    const unsigned long left = fb.size - at;
    const unsigned char packets =
        static_cast<unsigned char>(left < ROM_READ_BYTES ? left / PACKET_SIZE : ROM_READ_PACKETS);
    const unsigned int offset = chipOffsetOf(fb.start + at);
    if (!read_64xN_bytes(bytes->data() + at, offset, fb.chip, packets)) {
      printWindow("restoreSaveGameToCart: reading chip %d offset 0x%06X before its erase failed",
                  fb.chip, offset);
      return false;
    }
  }
  return true;
}
