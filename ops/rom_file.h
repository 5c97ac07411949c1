#pragma once
// ROM image files: the cartridge's bytes from address 0, chip 0 then chip 1.
#include <cstdio>

#include "link/chip_address.h"
#include "link/packets.h"

constexpr const char* ROM_FILE_PATTERN = "*.{ngp,ngc,rom,bin}";
constexpr unsigned char ROM_READ_PACKETS = 128;  // largest read request: 8192 bytes
constexpr unsigned int ROM_READ_BYTES = ROM_READ_PACKETS * PACKET_SIZE;

// The second line of the size comparison, each operation in its own words;
// a format taking the flash size in bytes.
struct RomSizeLines {
  const char* larger;
  const char* smaller;
};
// Logs how a ROM file's size compares with the cartridge's flash size (nothing
// when they are equal) and returns the smaller of the two.
unsigned int compareRomSize(unsigned int romSize, unsigned int flashSize,
                            const RomSizeLines& lines);
// A file that goes on past the cartridge's end with 0xFF alone (erased flash:
// a dump padded to a round size) fits the cartridge. Then logs so and returns
// how many bytes are padding; else 0, also when they cannot be read. Leaves
// the file at its start.
unsigned int logPaddingPastEnd(std::FILE* file, unsigned int fileSize, unsigned int cartSize);
