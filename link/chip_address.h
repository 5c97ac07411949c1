#pragma once
// Cartridge addresses: chip 0 from 0, chip 1 from CHIP_SPAN on. Every
// transfer and command cycle takes a chip number and an offset within that
// chip; a chip decodes 21 address lines. Chip sizes go in Mbit.

constexpr unsigned int CHIP_SPAN = 0x200000;  // cartridge addresses per chip
constexpr unsigned int CHIP_OFFSET_MASK = CHIP_SPAN - 1;
constexpr unsigned int LAST_CART_ADDRESS = 2 * CHIP_SPAN - 1;  // two chips at the most
constexpr unsigned int MBIT_SHIFT = 17;                        // Mbit to bytes

// The chip a cartridge address falls in; anything past chip 0 is chip 1.
constexpr unsigned char chipOfAddress(unsigned long address) {
  return address >= CHIP_SPAN ? 1 : 0;
}

// Where a cartridge address falls within its chip: the 21 lines a chip decodes.
constexpr unsigned int chipOffsetOf(unsigned long address) {
  return static_cast<unsigned int>(address & CHIP_OFFSET_MASK);
}

// The cartridge address of an offset within a chip.
constexpr unsigned long cartAddressOf(unsigned char chip, unsigned long chipOffset) {
  return chip == 0 ? chipOffset : CHIP_SPAN + chipOffset;
}
