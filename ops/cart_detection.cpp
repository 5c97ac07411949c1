#include "ops/cart_detection.h"

#include "cart/detect.h"
#include "link/log.h"
#include "link/transfers.h"

bool detectCartForOperation(unsigned char* totalMbit, bool readProtection, bool verbose) {
  *totalMbit = 0;
  const unsigned long failuresBefore = transferFailures();
  checkCart(totalMbit, nullptr, nullptr, nullptr, readProtection, verbose);
  if (transferFailures() == failuresBefore) return true;
  printWindow("Cart detection failed: the linker did not answer every request.");
  return false;
}
