#include "platform/system.h"

// rand_s is declared only when asked for.
#define _CRT_RAND_S
#include <stdlib.h>

std::tm localTime(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

unsigned int systemRandom() {
  unsigned int value = 0;
  if (rand_s(&value) != 0) value = 0;
  return value;
}

const char* usbAccessNeeds() { return "the WinUSB driver"; }
