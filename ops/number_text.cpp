#include "ops/number_text.h"

#include <cstdlib>
#include <cstring>

long long numberTextValue(const char* text) {
  const bool hex = std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0;
  // Beyond 64 bits strtoll gives its limit, as strtol does where long has 64 bits.
  return std::strtoll(text, nullptr, hex ? 16 : 10);
}

unsigned int parseNumberText(const char* text) {
  if (!text) return 0xFFFFFFFFu;
  return static_cast<unsigned int>(static_cast<unsigned long long>(numberTextValue(text)));
}
