#include "app/banner.h"

#include "link/log.h"

namespace {
constexpr int VERSION_MAJOR = 1;
constexpr int VERSION_MINOR = 2;
constexpr int BUILD = 1001;
}  // namespace

void copyright() {
  printWindow("");
  printWindow("-=> Vanterra GUI v%d.%d build %d <=-", VERSION_MAJOR, VERSION_MINOR, BUILD);
  printWindow("");
  printWindow("Free software for backing up and flashing NGP cartridges.");
  printWindow("");
}
