/*
 * Defines the wire format that host and linker share, with the opcode in byte 0 and the other
 * fields at fixed places. The four groups of functions follow one exchange: the host builds a
 * command, the linker parses it and builds a reply, and the host parses that. All of them work on
 * a buffer of PACKET_SIZE bytes that the caller owns. Most parsers trust the caller to have looked
 * at the opcode first.
 */
#pragma once
// The 64-byte packets exchanged with the linker, both directions.
// Builders set only the bytes their packet names; every other byte keeps
// what the buffer held before.

constexpr int PACKET_SIZE = 64;
// Half a packet: the payload lies in the second half, after the header fields.
constexpr unsigned char FLASH_WRITE_N_MAX = 32;

// These values travel as byte 0, so changing one breaks the exchange with the other end. Commands
// and replies draw on the same numbers, and the underlying type keeps each to one byte.
enum Opcode : unsigned char {
  OP_GETVERSION = 0,
  OP_READ = 1,
  OP_WRITE = 2,
  OP_READ_REPLY = 3,
  // Answered by bare data packets without an opcode, so there is no parser for its reply.
  OP_READ64XN = 4,
  OP_FLASH_WRITE_32 = 5,
  OP_FLASH_WRITE_N = 6,
  // The command packet is followed by its data packets, and a single reply answers them all.
  OP_FLASH_WRITE64XN = 7,
  OP_FLASH_WRITE64XN_REPLY = 8,
  OP_BLINK_LED = 9,
  OP_RESULT_FAIL = 0x10,
  // Answers the byte write and the two short flash writes; the host takes any other value as
  // failure.
  OP_RESULT_SUCCESS = 0x11,
};

// Host side: command builders.
void build_getversion_command(unsigned char* buf);
// Only the low 24 bits of the offset travel, here and in each command with an address, so the
// reach is 0 to 0xFFFFFF.
void build_read_command(unsigned char* buf, unsigned int offset, unsigned char chip);
void build_write_command(unsigned char* buf, unsigned int offset, unsigned char data,
                         unsigned char chip);
// An n of 4 asks for 4 * 64 = 256 bytes; the most one request can name is 255 packets, 16320
// bytes.
void build_read64xN_command(unsigned char* buf, unsigned int offset, unsigned char chip,
                            unsigned char n);
void build_read64_command(unsigned char* buf, unsigned int offset, unsigned char chip);
void build_flash_write_32_command(unsigned char* buf, unsigned int offset,
                                  const unsigned char* data, unsigned char chip,
                                  unsigned char turbo);
// Refuses (returns false, buffer untouched) an n above 32: it would not fit.
bool build_flash_write_N_command(unsigned char* buf, unsigned int offset, const unsigned char* data,
                                 unsigned char chip, unsigned char n, unsigned char turbo);
void build_flash_write64xN_command(unsigned char* buf, unsigned int offset, unsigned char chip,
                                   unsigned char n, unsigned char turbo);
// Copies a full packet, so data must have 64 readable bytes even when less is meant.
void build_flash_write64xN_data_packet(unsigned char* buf, const unsigned char* data);
void build_blink_led_command(unsigned char* buf, unsigned char value);

// Host side: reply parsers.
void get_getversion_reply(const unsigned char* buf, unsigned char* major, unsigned char* minor);
// False when the packet is not a read reply; the outputs are then unchanged.
bool get_read_reply(const unsigned char* buf, unsigned int* offset, unsigned char* data);
void get_result_reply(const unsigned char* buf, unsigned char* result);
void get_flash_write64xN_reply(const unsigned char* buf, unsigned char* opcode,
                               unsigned char* processed);

// Linker side: command parsers (the offset comes out as its three bytes).
void get_read_message(const unsigned char* buf, unsigned char* a2, unsigned char* a1,
                      unsigned char* a0, unsigned char* chip);
void get_write_message(const unsigned char* buf, unsigned char* a2, unsigned char* a1,
                       unsigned char* a0, unsigned char* data, unsigned char* chip);
void get_read64xN_message(const unsigned char* buf, unsigned char* a2, unsigned char* a1,
                          unsigned char* a0, unsigned char* chip, unsigned char* n);
// The returned pointer is to the 32 payload bytes inside buf: nothing is copied.
const unsigned char* get_flash_write_32_command(const unsigned char* buf, unsigned char* a2,
                                                unsigned char* a1, unsigned char* a0,
                                                unsigned char* chip, unsigned char* turbo);
const unsigned char* get_flash_write_N_command(const unsigned char* buf, unsigned char* a2,
                                               unsigned char* a1, unsigned char* a0,
                                               unsigned char* chip, unsigned char* n,
                                               unsigned char* turbo);
void get_flash_write64xN_message(const unsigned char* buf, unsigned char* a2, unsigned char* a1,
                                 unsigned char* a0, unsigned char* chip, unsigned char* n,
                                 unsigned char* turbo);
void get_blink_led_message(const unsigned char* buf, unsigned char* value);

// Linker side: reply builders.
void build_getversion_reply(unsigned char* buf, unsigned char major, unsigned char minor);
void build_read_reply(unsigned char* buf, unsigned char a2, unsigned char a1, unsigned char a0,
                      unsigned char data, unsigned char fifth);
void build_flash_write64xN_reply(unsigned char* buf, unsigned char processed);
void build_reply_success(unsigned char* buf);
void build_reply_fail(unsigned char* buf);
