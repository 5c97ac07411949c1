#include "app/startup_detection.h"

#include "cart/detect.h"

void detectCartAtStartup() {
  // The codes are printed because the outputs are given; their values are
  // not needed here, so one scratch byte takes them all.
  unsigned char scratch = 0;
  checkCart(&scratch, &scratch, &scratch, &scratch, false, true);
}
