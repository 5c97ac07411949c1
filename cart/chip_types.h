#pragma once
// The flash chips a cartridge may carry, by the device code each gives in
// autoselect mode: its size and the first block of its boot-block area (the
// chip's top 64 KiB). Detection sizes each chip by this table, the block map
// lays both chips out by chip 0's row, and the emulator's chips answer with
// these codes and layouts: a new chip type is one row here.
// A device code not listed is taken for a 16 Mbit chip, as detection always has.

struct ChipType {
  unsigned char deviceId;
  unsigned char sizeMbit;
  unsigned char bootBlockStart;  // block number
};

constexpr ChipType CHIP_TYPES[] = {
    {0xAB, 4, 7},
    {0x2C, 8, 15},
    {0x2F, 16, 31},
};

// The size detection gives a chip whose device code is not listed.
constexpr unsigned char UNLISTED_DEVICE_MBIT = 16;

// The row of a size; null for a size no chip has (0: no chip).
constexpr const ChipType* chipTypeOfSize(int sizeMbit) {
  for (const ChipType& type : CHIP_TYPES)
    if (type.sizeMbit == sizeMbit) return &type;
  return nullptr;
}

// Fails to compile unless the table lists that size.
static_assert(chipTypeOfSize(UNLISTED_DEVICE_MBIT)->sizeMbit == UNLISTED_DEVICE_MBIT);

// The row of a device code; the row of UNLISTED_DEVICE_MBIT for a code not listed.
constexpr const ChipType& chipTypeOfDevice(unsigned char deviceId) {
  for (const ChipType& type : CHIP_TYPES)
    if (type.deviceId == deviceId) return type;
  return *chipTypeOfSize(UNLISTED_DEVICE_MBIT);
}
