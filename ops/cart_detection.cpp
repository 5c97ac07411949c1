#include "ops/cart_detection.h"

#include "cart/detect.h"

bool detectCartForOperation(unsigned char* totalMbit, bool readProtection, bool verbose,
                            bool reportSize) {
  *totalMbit = 0;
  return checkCart(totalMbit, nullptr, nullptr, nullptr, readProtection, verbose, reportSize) !=
         CART_DETECTION_FAILED;
}
