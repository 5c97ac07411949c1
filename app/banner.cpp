/*
 * Logs the program's version and licence line, set off by blank log lines.
 */
#include "app/banner.h"

#include "app/version.h"
#include "link/log.h"

void copyright() {
  printWindow("");
  printWindow("-=> Vanterra GUI v%d.%d build %d <=-", VERSION_MAJOR, VERSION_MINOR, BUILD);
  printWindow("");
  printWindow("%s", LICENSE_LINE);
  printWindow("");
}
