/*
 * Decodes the first 64 bytes of a ROM image and turns them into text for the log. parseRomHeader
 * reads at fixed offsets without knowing the length, so romHeaderLines and hasLicence test the
 * size before they call it. logRomHeader prints what romHeaderLines builds, and no state is kept
 * between calls.
 */
#include "ops/rom_header.h"

#include <cstdio>
#include <cstring>

#include "cart/cart_state.h"
#include "cart/printable_text.h"
#include "link/log.h"

namespace {

constexpr const char* LICENCES[] = {"COPYRIGHT BY SNK CORPORATION", " LICENSED BY SNK CORPORATION"};
// Both strings are exactly 28 characters, the second through its leading space, so one length
// serves both and the terminating NUL is not compared.
constexpr std::size_t LICENCE_BYTES = 28;
constexpr std::size_t GAME_ID_AT = 0x20, VERSION_AT = 0x22, SYSTEM_AT = 0x23,
                      TITLE_AT = ROM_NAME_OFFSET;
constexpr std::size_t TITLE_BYTES = ROM_NAME_LENGTH;

const char* systemText(unsigned char system) {
  if (system == 0x00) return "monochrome";
  if (system == 0x10) return "colour";
  return nullptr;
}

}  // namespace

RomHeader parseRomHeader(const unsigned char* bytes) {
  RomHeader h;
  // licence ends up pointing at the constant, not into `bytes`, so it outlives the image.
  for (const char* licence : LICENCES)
    if (std::memcmp(bytes, licence, LICENCE_BYTES) == 0) h.licence = licence;
  // The low byte comes first: 0x34 0x12 gives 0x1234, shown as NEOP1234.
  h.gameId = bytes[GAME_ID_AT] | bytes[GAME_ID_AT + 1] << 8;
  h.version = bytes[VERSION_AT];
  h.system = bytes[SYSTEM_AT];
  h.title.assign(reinterpret_cast<const char*>(bytes + TITLE_AT), TITLE_BYTES);
  return h;
}

std::string gameIdText(unsigned int gameId) {
  char text[16];
  std::snprintf(text, sizeof text, "NEOP%04X", gameId & 0xFFFF);
  return text;
}

std::vector<std::string> romHeaderLines(const unsigned char* bytes, std::size_t size) {
  if (size < ROM_HEADER_BYTES) return {"Header: none, the image is shorter than 64 bytes."};
  const RomHeader h = parseRomHeader(bytes);
  std::vector<std::string> lines;
  lines.push_back(h.licence ? "Header: licence string '" + std::string(h.licence) + "'"
                            : "Header: no licence string (a console will not start this ROM)");
  const char* system = systemText(h.system);
  char systemByte[32];
  std::snprintf(systemByte, sizeof systemByte, "system byte 0x%02X", h.system);
  char line[160];
  std::snprintf(line, sizeof line, "Header: game ID %s, version %d, %s, title '%s'",
                gameIdText(h.gameId).c_str(), h.version, system ? system : systemByte,
                printableText(h.title).c_str());
  lines.push_back(line);
  return lines;
}

void logRomHeader(const unsigned char* bytes, std::size_t size) {
  // The line goes through "%s" because a percent sign in the title must not act as a format.
  for (const std::string& line : romHeaderLines(bytes, size)) printWindow("%s", line.c_str());
}

bool hasLicence(const unsigned char* bytes, std::size_t size) {
  return size >= ROM_HEADER_BYTES && parseRomHeader(bytes).licence != nullptr;
}
