#pragma once
// What kind of cartridge the latest detection found, from its codes.

// The makers' own flash cartridge: chip 0's further code 0x85 or 0x83.
bool isSolvaneCart();
// The codes of a Bung flash cart, which can pass for an official cartridge.
bool mayBeBungFlashCart();
