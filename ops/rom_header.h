#pragma once
// The 64-byte header at the start of every cartridge: a licence string the
// console checks before it starts a game, the game ID, version, system and
// title. It carries no checksum and no size.
#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t ROM_HEADER_BYTES = 64;

struct RomHeader {
  const char* licence = nullptr;  // the licence string found at 0, or null
  unsigned int gameId = 0;        // 16-bit little-endian word of BCD digits at 0x20
  unsigned char version = 0;      // 0x22
  unsigned char system = 0;       // 0x23: 0x00 monochrome, 0x10 colour
  std::string title;              // 0x24, 12 characters as stored
};

// `bytes` holds at least ROM_HEADER_BYTES.
RomHeader parseRomHeader(const unsigned char* bytes);
// "NEOP" and the four digits of the game ID.
std::string gameIdText(unsigned int gameId);
// The header's lines ("Header: ..."); an image shorter than a header gets one
// line saying so.
std::vector<std::string> romHeaderLines(const unsigned char* bytes, std::size_t size);
// Those lines in the log.
void logRomHeader(const unsigned char* bytes, std::size_t size);
// Whether the image starts with a header that carries a licence string.
bool hasLicence(const unsigned char* bytes, std::size_t size);
