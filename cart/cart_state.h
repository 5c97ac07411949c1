#pragma once
// What detection learns about the inserted cartridge. Every detection
// rebuilds the sizes and the protection map; the operations read them.

constexpr int BLOCKS_PER_CHIP = 35;
constexpr int ROM_NAME_LENGTH = 12;
constexpr unsigned int ROM_NAME_OFFSET = 0x24;  // in chip 0, the header's title

extern unsigned char G_chipSize[2];                // Mbit: 0 (absent), 4, 8 or 16
extern unsigned char G_manufID[2];                 // autoselect byte at offset 0
extern unsigned char G_deviceID[2];                // autoselect byte at offset 1
extern unsigned char G_factoryProt[2];             // autoselect byte at offset 3
extern unsigned int G_bootBlockStartAddr[2];       // chip offset of the boot-block area
extern unsigned char G_prot[2 * BLOCKS_PER_CHIP];  // chip * 35 + block: nonzero = protected
extern char G_cartRomName[ROM_NAME_LENGTH + 1];    // header bytes 0x24..0x2F, NUL-terminated

// Back to the all-zero state of a fresh run (for tests).
void resetCartState();
