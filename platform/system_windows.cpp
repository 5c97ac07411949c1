// rand_s is declared only when asked for, before any header brings in
// stdlib.h (the own header's <string> does).
#define _CRT_RAND_S
#include "platform/system.h"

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

// WinUSB lets one program at a time open a device.
std::vector<std::string> linkerRefusedHint() {
  return {"The linker is there, but another", "program has it open: close that one",
          "(the GUI or another vanterra-cli),", "then unplug the linker and plug it", "in again."};
}
