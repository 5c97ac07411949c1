#pragma once
// Unsigned little-endian fields, encoded byte by byte, as every save file
// layout stores them.
#include <cstdint>

inline void putLE(unsigned char* out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline std::uint64_t getLE(const unsigned char* in, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}
