#include "ops/cart_info.h"

#include "cart/cart_report.h"
#include "cart/cart_state.h"
#include "link/transfers.h"
#include "ops/cart_detection.h"
#include "ops/rom_header.h"

Outcome reportCartInfo(Frontend&, const OperationOptions&) {
  showCartInfo();
  if (G_chipSize[0] == 0) return doneIf(chipsFound());  // the header lives in chip 0
  unsigned char header[ROM_HEADER_BYTES];
  // One packet from address 0; a failed read has logged its cause.
  if (read_64xN_bytes(header, 0, 0, 1)) logRomHeader(header, sizeof header);
  return Outcome::Done;
}

Outcome reportProtectedBlocks(Frontend& fe, const OperationOptions&) {
  if (fe.showsCartAtEveryDetection()) showCartAndProtectedBlocks();
  else showProtectedBlocks();
  return doneIf(chipsFound());
}
