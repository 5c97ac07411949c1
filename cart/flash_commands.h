#pragma once
// The flash chips' command sequences, each cycle one byte write through the
// linker. Unlock and command cycles use the ws*_addr settings, read anew each
// time. Every cycle is sent even when an earlier one failed (the transfers log
// their own failures); the result tells whether every cycle was acknowledged.

// Back to read-array mode. A nonzero pause (microseconds) follows each cycle.
bool flashReset(unsigned char chip, unsigned int pauseMicros = 0);
// Identification mode: reads then give the codes and the block protection.
bool flashAutoselect(unsigned char chip);
bool flashChipErase(unsigned char chip);
// `blockOffset`: a chip offset inside the block to erase.
bool flashBlockErase(unsigned int blockOffset, unsigned char chip);
bool flashByteProgram(unsigned int offset, unsigned char data, unsigned char chip);
bool flashUnlockBypass(unsigned char chip);
// Only valid between flashUnlockBypass and flashUnlockBypassReset.
bool flashUnlockBypassProgram(unsigned int offset, unsigned char data, unsigned char chip);
bool flashUnlockBypassReset(unsigned char chip);

// Autoselect read offsets.
constexpr unsigned int AUTOSELECT_MANUF_OFFSET = 0;
constexpr unsigned int AUTOSELECT_DEVICE_OFFSET = 1;
constexpr unsigned int AUTOSELECT_FACTORY_OFFSET = 3;
constexpr unsigned int AUTOSELECT_PROTECTION_OFFSET = 2;  // from a block's base
