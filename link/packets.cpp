/*
 * Packs call arguments into packet bytes and unpacks them again, for the host and for the linker.
 * Commands open with a common header of opcode, 24-bit address and chip, and each longer command
 * adds its own fields after it. Builders and parsers take field positions from one set of offsets,
 * so moving a field there moves it at both ends. No state is kept between calls: each function
 * works on the buffer it is given.
 */
#include "link/packets.h"

#include <cstring>

namespace {
// The address takes bytes 1 to 3, so the data byte starts at 4. A payload at 32 has 64 - 32 = 32
// bytes to the packet's end, which is where FLASH_WRITE_N_MAX comes from.
enum Offset {
  OFS_OPCODE = 0,
  OFS_ADDR = 1,
  OFS_DATA = 4,
  OFS_CHIP = 5,
  OFS_COUNT = 6,
  OFS_BYTES = 7,
  OFS_TURBO = 8,
  OFS_PAYLOAD = 32
};

// The address goes out high byte first: 0x123456 becomes 12 34 56. Bits above the low 24 are
// dropped, so 0x1000000 would be sent as 0. Byte 4 is left for the commands that carry data there.
void putHeader(unsigned char* buf, unsigned char op, unsigned int offset, unsigned char chip) {
  buf[OFS_OPCODE] = op;
  buf[OFS_ADDR] = (offset >> 16) & 0xFF;
  buf[OFS_ADDR + 1] = (offset >> 8) & 0xFF;
  buf[OFS_ADDR + 2] = offset & 0xFF;
  buf[OFS_CHIP] = chip;
}

void getAddr(const unsigned char* buf, unsigned char* a2, unsigned char* a1, unsigned char* a0) {
  *a2 = buf[OFS_ADDR];
  *a1 = buf[OFS_ADDR + 1];
  *a0 = buf[OFS_ADDR + 2];
}
}  // namespace

void build_getversion_command(unsigned char* buf) { buf[OFS_OPCODE] = OP_GETVERSION; }

void build_read_command(unsigned char* buf, unsigned int offset, unsigned char chip) {
  putHeader(buf, OP_READ, offset, chip);
}

void build_write_command(unsigned char* buf, unsigned int offset, unsigned char data,
                         unsigned char chip) {
  putHeader(buf, OP_WRITE, offset, chip);
  buf[OFS_DATA] = data;
}

// n counts 64-byte packets, not bytes.
void build_read64xN_command(unsigned char* buf, unsigned int offset, unsigned char chip,
                            unsigned char n) {
  putHeader(buf, OP_READ64XN, offset, chip);
  buf[OFS_COUNT] = n;
}

// A single packet has no opcode of its own: it is the N-packet read with a count of 1.
void build_read64_command(unsigned char* buf, unsigned int offset, unsigned char chip) {
  build_read64xN_command(buf, offset, chip, 1);
}

// Reads exactly 32 bytes from data. The packet carries no length, since the opcode implies it.
void build_flash_write_32_command(unsigned char* buf, unsigned int offset,
                                  const unsigned char* data, unsigned char chip,
                                  unsigned char turbo) {
  putHeader(buf, OP_FLASH_WRITE_32, offset, chip);
  buf[OFS_TURBO] = turbo;
  std::memcpy(buf + OFS_PAYLOAD, data, 32);
}

// The size test comes before the first store, so a refused call leaves no half-built command
// behind. An n of 32 fills the packet exactly; 33 would run one byte past it.
bool build_flash_write_N_command(unsigned char* buf, unsigned int offset, const unsigned char* data,
                                 unsigned char chip, unsigned char n, unsigned char turbo) {
  if (n > FLASH_WRITE_N_MAX) return false;
  putHeader(buf, OP_FLASH_WRITE_N, offset, chip);
  buf[OFS_BYTES] = n;
  buf[OFS_TURBO] = turbo;
  // With n at 0 data may be null, which memcpy does not accept even for zero bytes.
  if (n > 0) std::memcpy(buf + OFS_PAYLOAD, data, n);
  return true;
}

// Builds the command packet alone; the n data packets that belong to it follow separately.
void build_flash_write64xN_command(unsigned char* buf, unsigned int offset, unsigned char chip,
                                   unsigned char n, unsigned char turbo) {
  putHeader(buf, OP_FLASH_WRITE64XN, offset, chip);
  buf[OFS_COUNT] = n;
  buf[OFS_TURBO] = turbo;
}

// A data packet is 64 bytes of payload with no opcode, so it can be told from a command only by
// its place after one.
void build_flash_write64xN_data_packet(unsigned char* buf, const unsigned char* data) {
  std::memcpy(buf, data, PACKET_SIZE);
}

void build_blink_led_command(unsigned char* buf, unsigned char value) {
  buf[OFS_OPCODE] = OP_BLINK_LED;
  buf[OFS_DATA] = value;
}

// A packet with another opcode gives version 0.0 rather than an error. As OP_GETVERSION is itself
// 0, an all-zero buffer gives 0.0 too.
void get_getversion_reply(const unsigned char* buf, unsigned char* major, unsigned char* minor) {
  bool isVersion = buf[OFS_OPCODE] == OP_GETVERSION;
  *major = isVersion ? buf[1] : 0;
  *minor = isVersion ? buf[2] : 0;
}

// With a wrong opcode both outputs stay as they were, so the caller must set them beforehand or
// heed the return value. Address bytes 01 02 03 come out as 0x010203.
bool get_read_reply(const unsigned char* buf, unsigned int* offset, unsigned char* data) {
  if (buf[OFS_OPCODE] != OP_READ_REPLY) return false;
  *offset = (static_cast<unsigned int>(buf[OFS_ADDR]) << 16) |
            (static_cast<unsigned int>(buf[OFS_ADDR + 1]) << 8) | buf[OFS_ADDR + 2];
  *data = buf[OFS_DATA];
  return true;
}

// The verdict is the opcode itself; the caller compares it with OP_RESULT_SUCCESS.
void get_result_reply(const unsigned char* buf, unsigned char* result) {
  *result = buf[OFS_OPCODE];
}

// The opcode is handed over unjudged; the count means something only if it is
// OP_FLASH_WRITE64XN_REPLY.
void get_flash_write64xN_reply(const unsigned char* buf, unsigned char* opcode,
                               unsigned char* processed) {
  *opcode = buf[OFS_OPCODE];
  *processed = buf[OFS_COUNT];
}

// Takes the header every addressed command shares, so the longer parsers start with it. The opcode
// is not looked at: the caller must have chosen the parser by byte 0.
void get_read_message(const unsigned char* buf, unsigned char* a2, unsigned char* a1,
                      unsigned char* a0, unsigned char* chip) {
  getAddr(buf, a2, a1, a0);
  *chip = buf[OFS_CHIP];
}

void get_write_message(const unsigned char* buf, unsigned char* a2, unsigned char* a1,
                       unsigned char* a0, unsigned char* data, unsigned char* chip) {
  get_read_message(buf, a2, a1, a0, chip);
  *data = buf[OFS_DATA];
}

void get_read64xN_message(const unsigned char* buf, unsigned char* a2, unsigned char* a1,
                          unsigned char* a0, unsigned char* chip, unsigned char* n) {
  get_read_message(buf, a2, a1, a0, chip);
  *n = buf[OFS_COUNT];
}

const unsigned char* get_flash_write_32_command(const unsigned char* buf, unsigned char* a2,
                                                unsigned char* a1, unsigned char* a0,
                                                unsigned char* chip, unsigned char* turbo) {
  get_read_message(buf, a2, a1, a0, chip);
  *turbo = buf[OFS_TURBO];
  // Points into buf, so the payload lasts only as long as the packet stays there.
  return buf + OFS_PAYLOAD;
}

const unsigned char* get_flash_write_N_command(const unsigned char* buf, unsigned char* a2,
                                               unsigned char* a1, unsigned char* a0,
                                               unsigned char* chip, unsigned char* n,
                                               unsigned char* turbo) {
  *n = buf[OFS_BYTES];
  // Apart from the byte count the layout is that of the 32-byte command, so its parser does the
  // rest.
  return get_flash_write_32_command(buf, a2, a1, a0, chip, turbo);
}

void get_flash_write64xN_message(const unsigned char* buf, unsigned char* a2, unsigned char* a1,
                                 unsigned char* a0, unsigned char* chip, unsigned char* n,
                                 unsigned char* turbo) {
  get_read64xN_message(buf, a2, a1, a0, chip, n);
  *turbo = buf[OFS_TURBO];
}

void get_blink_led_message(const unsigned char* buf, unsigned char* value) {
  *value = buf[OFS_DATA];
}

// The reply repeats the command's opcode, which is what get_getversion_reply tests for.
void build_getversion_reply(unsigned char* buf, unsigned char major, unsigned char minor) {
  buf[OFS_OPCODE] = OP_GETVERSION;
  buf[1] = major;
  buf[2] = minor;
}

// The address goes back in the order it arrived, where get_read_reply reassembles it. The last
// argument lands in byte 5, the chip's place in a command, and that parser does not read it.
void build_read_reply(unsigned char* buf, unsigned char a2, unsigned char a1, unsigned char a0,
                      unsigned char data, unsigned char fifth) {
  buf[OFS_OPCODE] = OP_READ_REPLY;
  buf[OFS_ADDR] = a2;
  buf[OFS_ADDR + 1] = a1;
  buf[OFS_ADDR + 2] = a0;
  buf[OFS_DATA] = data;
  buf[OFS_CHIP] = fifth;
}

// The count sits in the byte where the command carried n, and the host compares the two.
void build_flash_write64xN_reply(unsigned char* buf, unsigned char processed) {
  buf[OFS_OPCODE] = OP_FLASH_WRITE64XN_REPLY;
  buf[OFS_COUNT] = processed;
}

void build_reply_success(unsigned char* buf) { buf[OFS_OPCODE] = OP_RESULT_SUCCESS; }

void build_reply_fail(unsigned char* buf) { buf[OFS_OPCODE] = OP_RESULT_FAIL; }
