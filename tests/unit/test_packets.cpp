/*
 * Checks the packet builders against the parsers that read the same packets at the other end of
 * the link. commandCases() and replyCases() give tables of build and parse functions;
 * runRoundTrips() builds each packet over noise(), compares the parsed fields, then has
 * expectOnlyTouched() confirm that bytes outside the declared set kept their old values. The
 * remaining tests cover what a table row does not: replies under another opcode, offsets wider
 * than 24 bits, building over an earlier packet, and byte counts at zero or past the limit.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "link/packets.h"

namespace {

using Packet = std::array<unsigned char, PACKET_SIZE>;

// What the buffer held before: a previous packet whose bytes must survive
// wherever a builder has nothing to set.
Packet noise() {
  Packet p;
  // The pattern is fixed, so a second call gives the same bytes and serves as the reference to
  // compare with. Byte 0 is 0xC3, byte 1 is 0xC3 ^ 7 = 0xC4, byte 2 is 0xC3 ^ 14 = 0xCD.
  for (int i = 0; i < PACKET_SIZE; ++i) p[i] = static_cast<unsigned char>(0xC3 ^ (i * 7));
  return p;
}

// Both ends are included: range(32, 38) names the seven payload bytes 32 to 38.
std::set<int> range(int first, int last) {
  std::set<int> s;
  for (int i = first; i <= last; ++i) s.insert(i);
  return s;
}

// Takes its first set by value, so the shared header set in commandCases() stays unchanged from
// row to row.
std::set<int> join(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Works only for a packet built over a fresh noise(). It checks bytes outside the set and does not
// demand that those inside changed; a builder that forgets a field is caught by the parsed values
// instead.
void expectOnlyTouched(const Packet& built, const std::set<int>& touched) {
  Packet before = noise();
  for (int i = 0; i < PACKET_SIZE; ++i) {
    if (touched.count(i) == 0) {
      EXPECT_EQ(built[i], before[i]) << "byte " << i << " changed";
    }
  }
}

// The two halves differ: the builders' cases send the first 32 bytes, while the overwrite test
// fills the earlier packet from kData + 32, so old and new payload can be told apart.
const unsigned char kData[64] = {
    0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F,
    0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0, 0x01,
    0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF1, 0x02,
    0x13, 0x24, 0x35, 0x46, 0x57, 0x68, 0x79, 0x8A, 0x9B, 0xAC, 0xBD, 0xCE, 0xDF, 0xE0, 0x5F, 0x6E};

// Widened to unsigned so that payload bytes fit in one list with lengths and positions, and a
// failed comparison prints numbers rather than characters.
std::vector<unsigned> bytes(const unsigned char* p, int n) {
  return std::vector<unsigned>(p, p + n);
}
std::vector<unsigned> dataOf(int n) { return bytes(kData, n); }

// A packet built by one side, read back by the other side's parser: the
// fields that come out, in order, and the bytes the builder may set.
struct RoundTrip {
  std::string name;
  // Gets a buffer already full of noise and must not rely on zeroed bytes.
  std::function<void(unsigned char*)> build;
  // Returns its values in the order of fields; where a parser hands out a payload pointer, some
  // rows add its distance from the packet start.
  std::function<std::vector<unsigned>(const unsigned char*)> parse;
  std::vector<unsigned> fields;
  // An upper bound on what build may write; widening it weakens the check for that row.
  std::set<int> touched;
};

std::vector<unsigned> cat(std::vector<unsigned> a, const std::vector<unsigned>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<RoundTrip> commandCases() {
  // Bytes common to the addressed commands: the opcode in 0, the offset in 1 to 3 with the highest
  // byte first, the chip in 5. Byte 4 is left out because only some commands use it, such as the
  // data byte of a write.
  const std::set<int> header = {0, 1, 2, 3, 5};
  return {
      {"get-version",
       [](unsigned char* b) { build_getversion_command(b); },
       [](const unsigned char* b) { return std::vector<unsigned>{b[0]}; },
       {OP_GETVERSION},
       {0}},
      {"read",
       [](unsigned char* b) { build_read_command(b, 0x1ABCDE, 1); },
       [](const unsigned char* b) {
         unsigned char a2, a1, a0, chip;
         get_read_message(b, &a2, &a1, &a0, &chip);
         return std::vector<unsigned>{b[0], a2, a1, a0, chip};
       },
       {OP_READ, 0x1A, 0xBC, 0xDE, 1},
       header},
      {"write",
       [](unsigned char* b) { build_write_command(b, 0x005555, 0xAA, 0); },
       [](const unsigned char* b) {
         unsigned char a2, a1, a0, data, chip;
         get_write_message(b, &a2, &a1, &a0, &data, &chip);
         return std::vector<unsigned>{b[0], a2, a1, a0, data, chip};
       },
       {OP_WRITE, 0x00, 0x55, 0x55, 0xAA, 0},
       join(header, {4})},
      {"read-64xN",
       [](unsigned char* b) { build_read64xN_command(b, 0x123456, 1, 255); },
       [](const unsigned char* b) {
         unsigned char a2, a1, a0, chip, n;
         get_read64xN_message(b, &a2, &a1, &a0, &chip, &n);
         return std::vector<unsigned>{b[0], a2, a1, a0, chip, n};
       },
       {OP_READ64XN, 0x12, 0x34, 0x56, 1, 255},
       join(header, {6})},
      {"flash-write-32",
       [](unsigned char* b) { build_flash_write_32_command(b, 0x0FFFE0, kData, 1, 1); },
       [](const unsigned char* b) {
         unsigned char a2, a1, a0, chip, turbo;
         const unsigned char* d = get_flash_write_32_command(b, &a2, &a1, &a0, &chip, &turbo);
         // d - b pins where the payload starts: byte 32, straight after the half that holds the
         // header. The expected list therefore has 32 between the turbo flag and the data.
         return cat({b[0], a2, a1, a0, chip, turbo, unsigned(d - b)}, bytes(d, 32));
       },
       cat({OP_FLASH_WRITE_32, 0x0F, 0xFF, 0xE0, 1, 1, 32}, dataOf(32)),
       join(join(header, {8}), range(32, 63))},
      {"flash-write-N",
       [](unsigned char* b) { build_flash_write_N_command(b, 0x000102, kData, 0, 7, 0); },
       [](const unsigned char* b) {
         unsigned char a2, a1, a0, chip, n, turbo;
         const unsigned char* d = get_flash_write_N_command(b, &a2, &a1, &a0, &chip, &n, &turbo);
         // Reads back just n bytes. With n = 7 the builder may touch 32 to 38, so copying a full
         // 32 bytes would show up as changes from 39 on.
         return cat({b[0], a2, a1, a0, chip, n, turbo, unsigned(d - b)}, bytes(d, n));
       },
       cat({OP_FLASH_WRITE_N, 0x00, 0x01, 0x02, 0, 7, 0, 32}, dataOf(7)),
       join(join(header, {7, 8}), range(32, 38))},
      {"flash-write-N, all 32",
       [](unsigned char* b) { build_flash_write_N_command(b, 0x1FFFE0, kData, 1, 32, 1); },
       [](const unsigned char* b) {
         // The largest count the builder accepts; the payload then runs exactly to byte 63, and 33
         // is refused in a test below.
         unsigned char a2, a1, a0, chip, n, turbo;
         const unsigned char* d = get_flash_write_N_command(b, &a2, &a1, &a0, &chip, &n, &turbo);
         return cat({b[0], a2, a1, a0, chip, n, turbo}, bytes(d, n));
       },
       cat({OP_FLASH_WRITE_N, 0x1F, 0xFF, 0xE0, 1, 32, 1}, dataOf(32)),
       join(join(header, {7, 8}), range(32, 63))},
      {"flash-write-64xN",
       [](unsigned char* b) { build_flash_write64xN_command(b, 0x1FFC00, 1, 16, 1); },
       [](const unsigned char* b) {
         unsigned char a2, a1, a0, chip, n, turbo;
         get_flash_write64xN_message(b, &a2, &a1, &a0, &chip, &n, &turbo);
         return std::vector<unsigned>{b[0], a2, a1, a0, chip, n, turbo};
       },
       {OP_FLASH_WRITE64XN, 0x1F, 0xFC, 0x00, 1, 16, 1},
       join(header, {6, 8})},
      {"flash-write-64xN data",
       [](unsigned char* b) { build_flash_write64xN_data_packet(b, kData); },
       [](const unsigned char* b) { return bytes(b, 64); }, dataOf(64), range(0, 63)},
      {"blink-LED",
       [](unsigned char* b) { build_blink_led_command(b, 2); },
       [](const unsigned char* b) {
         unsigned char value;
         get_blink_led_message(b, &value);
         return std::vector<unsigned>{b[0], value};
       },
       {OP_BLINK_LED, 2},
       {0, 4}},
  };
}

std::vector<RoundTrip> replyCases() {
  return {
      {"version",
       [](unsigned char* b) { build_getversion_reply(b, 0, 13); },
       [](const unsigned char* b) {
         // Preset to a value that neither field expects, so a parser that returns without setting
         // them fails the comparison.
         unsigned char major = 0xEE, minor = 0xEE;
         get_getversion_reply(b, &major, &minor);
         return std::vector<unsigned>{major, minor};
       },
       {0, 13},
       {0, 1, 2}},
      {"read",
       [](unsigned char* b) { build_read_reply(b, 0x1F, 0x00, 0x07, 0x5A, 0x77); },
       [](const unsigned char* b) {
         unsigned int offset = 0;
         unsigned char data = 0;
         bool ok = get_read_reply(b, &offset, &data);
         // The parser yields only the offset and the data, so byte 5 is read from the packet
         // directly to check the builder's last argument. Address bytes 1F, 00, 07 join to
         // 0x1F0007.
         return std::vector<unsigned>{ok, offset, data, b[5]};
       },
       {true, 0x1F0007, 0x5A, 0x77},
       {0, 1, 2, 3, 4, 5}},
      {"flash-write-64xN",
       [](unsigned char* b) { build_flash_write64xN_reply(b, 15); },
       [](const unsigned char* b) {
         unsigned char opcode = 0, processed = 0;
         get_flash_write64xN_reply(b, &opcode, &processed);
         return std::vector<unsigned>{opcode, processed};
       },
       {OP_FLASH_WRITE64XN_REPLY, 15},
       {0, 6}},
      {"success",
       [](unsigned char* b) { build_reply_success(b); },
       [](const unsigned char* b) {
         // The result is the opcode byte itself; success and failure carry no other field, hence
         // the touched set of just byte 0.
         unsigned char result = 0;
         get_result_reply(b, &result);
         return std::vector<unsigned>{result};
       },
       {OP_RESULT_SUCCESS},
       {0}},
      {"failure",
       [](unsigned char* b) { build_reply_fail(b); },
       [](const unsigned char* b) {
         unsigned char result = 0;
         get_result_reply(b, &result);
         return std::vector<unsigned>{result};
       },
       {OP_RESULT_FAIL},
       {0}},
  };
}

void runRoundTrips(const std::vector<RoundTrip>& cases) {
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh noise buffer for each row, since expectOnlyTouched() compares against exactly that
    // pattern.
    Packet p = noise();
    c.build(p.data());
    EXPECT_EQ(c.parse(p.data()), c.fields);
    expectOnlyTouched(p, c.touched);
  }
}

TEST(Packets, EveryCommandReachesTheLinkerSideParserIntact) { runRoundTrips(commandCases()); }

TEST(Packets, EveryReplyReachesTheHostSideParserIntact) { runRoundTrips(replyCases()); }

// Callers get 0.0 rather than leftovers: the outputs start at 0xEE and must be overwritten even
// though the packet is not a version reply.
TEST(Packets, VersionReplyWithAnotherOpcodeParsesAsZeroZero) {
  Packet p = noise();
  build_getversion_reply(p.data(), 0, 13);
  p[0] = OP_READ_REPLY;
  unsigned char major = 0xEE, minor = 0xEE;
  get_getversion_reply(p.data(), &major, &minor);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
}

// Unlike the version parser, this one reports failure through its return value and writes nothing,
// so a caller must check the result before using either output.
TEST(Packets, ReadReplyWithAnotherOpcodeLeavesTheOutputsAlone) {
  for (unsigned char opcode : {OP_RESULT_FAIL, OP_RESULT_SUCCESS, OP_GETVERSION, OP_READ}) {
    Packet p = noise();
    build_read_reply(p.data(), 0x01, 0x02, 0x03, 0x44, 0);
    p[0] = opcode;
    unsigned int offset = 0xDEADBEEF;
    unsigned char data = 0xA5;
    EXPECT_FALSE(get_read_reply(p.data(), &offset, &data)) << int(opcode);
    EXPECT_EQ(offset, 0xDEADBEEFu);
    EXPECT_EQ(data, 0xA5);
  }
}

TEST(Packets, OffsetTravelsAsItsLow24BitsBigEndian) {
  struct Case {
    unsigned int offset;
    unsigned char a2, a1, a0;
  };
  const Case cases[] = {
      {0x000000, 0x00, 0x00, 0x00},   {0x1FFFFF, 0x1F, 0xFF, 0xFF},
      {0xFFFFFF, 0xFF, 0xFF, 0xFF},   {0x7F123456, 0x12, 0x34, 0x56},  // bits above 23 dropped
      {0x01000000, 0x00, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    Packet p = noise();
    build_read_command(p.data(), c.offset, 0);
    EXPECT_EQ(p[1], c.a2) << std::hex << c.offset;
    EXPECT_EQ(p[2], c.a1) << std::hex << c.offset;
    EXPECT_EQ(p[3], c.a0) << std::hex << c.offset;
    // Reply decoding of the same three bytes gives the 24-bit offset back.
    build_read_reply(p.data(), p[1], p[2], p[3], 0, 0);
    unsigned int back = 0;
    unsigned char data = 0;
    ASSERT_TRUE(get_read_reply(p.data(), &back, &data));
    // For 0x7F123456 the bytes 12, 34, 56 come back as 0x123456, and 0x01000000 comes back as 0.
    EXPECT_EQ(back, c.offset & 0xFFFFFF);
  }
}

TEST(Packets, FlashWriteNOverAnotherPacketChangesOnlyItsOwnBytes) {
  Packet previous;
  build_flash_write_32_command(previous.data(), 0x155555, kData + 32, 1, 1);
  // The 32-byte builder leaves bytes 4 and 6 alone, so they get known values here that the next
  // builder must also keep.
  previous[4] = 0x44;
  previous[6] = 0x66;
  Packet p = previous;
  const unsigned char five[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(build_flash_write_N_command(p.data(), 0x000200, five, 0, 5, 0));

  // Only bytes 0-3, 5, 7, 8 and 32-36 are new; 37-63 still hold the old data.
  const Packet expectedNew = [&] {
    Packet e = previous;
    e[0] = OP_FLASH_WRITE_N;
    e[1] = 0x00;
    e[2] = 0x02;
    e[3] = 0x00;
    e[5] = 0;
    e[7] = 5;
    e[8] = 0;
    for (int i = 0; i < 5; ++i) e[32 + i] = five[i];
    return e;
  }();
  EXPECT_EQ(p, expectedNew);
}

// Both buffers start from the same noise, so whole packets can be compared, including the bytes
// neither builder sets.
TEST(Packets, Read64IsRead64xNWithOnePacket) {
  Packet a = noise(), b = noise();
  build_read64_command(a.data(), 0x1ABCDE, 1);
  build_read64xN_command(b.data(), 0x1ABCDE, 1, 1);
  EXPECT_EQ(a, b);
}

TEST(Packets, FlashWriteNRefusesMoreThanFitsAndLeavesTheBuffer) {
  // 33 is the first count that no longer fits in bytes 32 to 63; 255 is the largest the count's
  // type can hold.
  for (unsigned char n : {33, 200, 255}) {
    Packet p = noise();
    EXPECT_FALSE(build_flash_write_N_command(p.data(), 0x100, kData, 0, n, 0)) << int(n);
    EXPECT_EQ(p, noise()) << int(n);
  }
}

// Zero is accepted, not refused: the header is written with a count of 0 and the payload area from
// byte 32 keeps its old bytes.
TEST(Packets, FlashWriteNWithZeroBytesSetsOnlyTheHeader) {
  Packet p = noise();
  ASSERT_TRUE(build_flash_write_N_command(p.data(), 0x100, kData, 0, 0, 1));
  expectOnlyTouched(p, {0, 1, 2, 3, 5, 7, 8});
  EXPECT_EQ(p[7], 0);
}

}  // namespace
