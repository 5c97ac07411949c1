#include "ops/number_text.h"

#include <cstdlib>
#include <cstring>

bool readNumberText(const char* text, long long* value) {
  const bool hex = std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0;
  char* end = nullptr;
  // Beyond 64 bits strtoll gives its limit, as strtol does where long has 64 bits.
  *value = std::strtoll(text, &end, hex ? 16 : 10);
  // With no digit `end` stays at the start; a bare "0x" ends at its x.
  if (end == text) return false;
  while (*end == ' ') ++end;
  return *end == '\0';
}

unsigned int parseNumberText(const char* text) {
  long long value = 0;
  if (!text || !readNumberText(text, &value)) return NO_NUMBER;
  return static_cast<unsigned int>(static_cast<unsigned long long>(value));
}
