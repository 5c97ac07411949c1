#pragma once
// The memory transfers: each runs one complete exchange with the linker and
// logs its own failures. The write transfers also report success to callers
// that must not go on after a failed request.
#include "link/packets.h"

extern unsigned char G_buf[PACKET_SIZE];

bool write_byte(unsigned int offset, unsigned char data, unsigned char chip);
unsigned char read_byte(unsigned int offset, unsigned char chip);
unsigned char* read_64_bytes(unsigned int offset, unsigned char chip);
bool read_64xN_bytes(unsigned char* dest, unsigned int offset, unsigned char chip, unsigned char n);
bool flash_write_32_bytes(unsigned int offset, const unsigned char* data, unsigned char chip,
                          unsigned char turbo);
bool flash_write_N_bytes(unsigned int offset, const unsigned char* data, unsigned char chip,
                         unsigned char n, unsigned char turbo);
bool flash_write_64xN_bytes(unsigned int offset, const unsigned char* data, unsigned char chip,
                            unsigned char n, unsigned char turbo);

// Exchanges that failed since the program started. A caller that cannot tell
// a failed read from data (a byte read yields 0) compares it before and after
// a run of transfers.
unsigned long transferFailures();
