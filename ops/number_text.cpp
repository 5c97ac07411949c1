#include "ops/number_text.h"

#include <cstdlib>
#include <cstring>

unsigned int parseNumberText(const char* text) {
  if (!text) return 0xFFFFFFFFu;
  const bool hex = std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0;
  // Out of range, strtol gives its limit; its low 32 bits are the answer.
  const long value = std::strtol(text, nullptr, hex ? 16 : 10);
  return static_cast<unsigned int>(static_cast<unsigned long>(value));
}
