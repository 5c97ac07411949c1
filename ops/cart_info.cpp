#include "ops/cart_info.h"

#include "cart/cart_report.h"
#include "cart/cart_state.h"
#include "link/transfers.h"
#include "ops/cart_detection.h"
#include "ops/rom_header.h"

bool cartInfo() {
  showCartInfo();
  if (G_chipSize[0] == 0) return chipsFound();  // the header lives in chip 0
  unsigned char header[ROM_HEADER_BYTES];
  // One packet from address 0; a failed read has logged its cause.
  if (read_64xN_bytes(header, 0, 0, 1)) logRomHeader(header, sizeof header);
  return true;
}

bool protectedBlocks(const Frontend& fe) {
  if (fe.showsCartAtEveryDetection()) showCartAndProtectedBlocks();
  else showProtectedBlocks();
  return chipsFound();
}
