#pragma once
// Detection as the cartridge operations need it, and what they read from the
// cartridge it found: the blocks its chips really have, its kind, and whether
// a write to it goes through the chips' unlock-bypass mode.
#include "cart/detect.h"
#include "ops/frontend.h"

// Sets *totalMbit to 0 and runs detection, showing what `report` asks or, on
// a front end that shows the cartridge at every detection, the whole
// cartridge. False when an exchange of the detection failed (detection has
// said so); *totalMbit is then 0. An operation must not go on from a
// detection that did not hear every answer.
bool detectCartForOperation(const Frontend& fe, unsigned char* totalMbit, bool readProtection,
                            bool verbose, CartReport report = CartReport::AsAsked);

// Whether the latest detection found a chip.
bool chipsFound();

// The blocks that make up the chip's own size (by the latest detection), for
// the operations that walk them against the protection map. Block numbers
// past a small chip's end alias its top block, so walking them would reach
// bytes the chip does not have.
unsigned char blocksOfChip(unsigned char chip);

// The makers' own flash cartridge: chip 0's further code 0x85 or 0x83.
bool isSolvaneCart();
// The codes of a Bung flash cart, which can pass for an official cartridge.
bool mayBeBungFlashCart();

// Whether this run programs through the flash chips' unlock-bypass mode,
// taken from the Turbo Mode setting and the detection just made. Logs the
// notice that goes with the decision; returns the Turbo flag (0 or 1) that
// every flash write request of the run carries.
unsigned char decideTurboMode();
