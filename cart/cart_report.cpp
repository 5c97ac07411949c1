#include "cart/cart_report.h"

#include "cart/detect.h"

namespace {
void protectionListing(CartReport report) {
  unsigned char totalMbit = 0;
  checkCart(&totalMbit, nullptr, nullptr, nullptr, true, true, report);
}
}  // namespace

void showCartInfo() {
  // One byte behind every pointer: it ends up holding the total size.
  unsigned char value = 0;
  checkCart(&value, &value, &value, &value, false, true);
}

void showProtectedBlocks() { protectionListing(CartReport::AsAsked); }

void showCartAndProtectedBlocks() { protectionListing(CartReport::WholeCart); }
