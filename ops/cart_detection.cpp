#include "ops/cart_detection.h"

bool detectCartForOperation(const Frontend& fe, unsigned char* totalMbit, bool readProtection,
                            bool verbose, CartReport report) {
  *totalMbit = 0;
  if (fe.showsCartAtEveryDetection()) report = CartReport::WholeCart;
  return checkCart(totalMbit, nullptr, nullptr, nullptr, readProtection, verbose, report) !=
         CART_DETECTION_FAILED;
}
