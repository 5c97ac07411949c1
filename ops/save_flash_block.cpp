/*
 * Finds the flash block around a cartridge address by the detected chip size, and reads that block
 * whole into memory in requests of at most 8192 bytes.
 */
#include "ops/save_flash_block.h"

#include "cart/cart_state.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/packets.h"
#include "link/transfers.h"
#include "ops/rom_file.h"

FlashBlock flashBlockAt(unsigned long cartAddr) { return flashBlockOf(G_chipSize[0], cartAddr); }

bool readFlashBlock(const FlashBlock& fb, std::vector<unsigned char>* bytes) {
  bytes->resize(fb.size);
  for (unsigned long at = 0; at < fb.size; at += ROM_READ_BYTES) {
    const unsigned long left = fb.size - at;
    // The last request asks only for the packets left: 20,480 bytes go as 128, 128 and 64 packets.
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
