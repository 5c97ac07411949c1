// The request recorder the operation tests assert with: each request as the
// program's own builders make it, decoded back field for field.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "link/packets.h"
#include "support/request_recorder.h"

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes kData = [] {
  Bytes b(2 * PACKET_SIZE);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 3 + 1);
  return b;
}();

// The host's packet, its bytes set the way a reused request buffer would be.
Bytes packet(const std::function<void(unsigned char*)>& build) {
  Bytes p(PACKET_SIZE, 0xA5);
  build(p.data());
  return p;
}

TEST(RequestRecorder, DecodesEveryRequestTheProgramBuilds) {
  struct Case {
    const char* what;
    Bytes packet;
    LinkerRequest expected;
  };
  const Case kCases[] = {
      {"read",
       packet([](unsigned char* b) { build_read_command(b, 0x1ABCDE, 1); }),
       {OP_READ, 1, 0x1ABCDE, 0, 0, 0, 0, {}}},
      {"write",
       packet([](unsigned char* b) { build_write_command(b, 0x5555, 0xAA, 1); }),
       {OP_WRITE, 1, 0x5555, 0xAA, 0, 0, 0, {}}},
      {"read-64xN",
       packet([](unsigned char* b) { build_read64xN_command(b, 0x4000, 0, 128); }),
       {OP_READ64XN, 0, 0x4000, 0, 0, 0, 128, {}}},
      {"flash-write-32",
       packet([](unsigned char* b) { build_flash_write_32_command(b, 0x20, kData.data(), 1, 1); }),
       {OP_FLASH_WRITE_32, 1, 0x20, 0, 1, 32, 0, Bytes(kData.begin(), kData.begin() + 32)}},
      {"flash-write-N",
       packet([](unsigned char* b) { build_flash_write_N_command(b, 0x7, kData.data(), 0, 5, 0); }),
       {OP_FLASH_WRITE_N, 0, 0x7, 0, 0, 5, 0, Bytes(kData.begin(), kData.begin() + 5)}},
      // Announces more than a packet holds: the record keeps what is there.
      {"flash-write-N past the packet",
       packet([](unsigned char* b) {
         build_flash_write_N_command(b, 0x7, kData.data(), 0, 32, 0);
         b[7] = 200;
       }),
       {OP_FLASH_WRITE_N, 0, 0x7, 0, 0, 200, 0, Bytes(kData.begin(), kData.begin() + 32)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RequestRecorder recorder;
    recorder.onPacket(true, c.packet.data(), PACKET_SIZE);
    recorder.onPacket(false, c.packet.data(), PACKET_SIZE);  // replies are not requests
    ASSERT_EQ(recorder.all().size(), 1u);
    const LinkerRequest& r = recorder.all()[0];
    const LinkerRequest& e = c.expected;
    EXPECT_EQ(r.opcode, e.opcode);
    EXPECT_EQ(r.chip, e.chip);
    EXPECT_EQ(r.offset, e.offset);
    EXPECT_EQ(r.value, e.value);
    EXPECT_EQ(r.turbo, e.turbo);
    EXPECT_EQ(r.bytes, e.bytes);
    EXPECT_EQ(r.count, e.count);
    EXPECT_EQ(r.data, e.data);
  }
}

// The data packets of a flash-write-64xN belong to it and are no requests of
// their own, however their first byte reads.
TEST(RequestRecorder, FlashWrite64xNTakesItsDataPackets) {
  RequestRecorder recorder;
  std::size_t announced = 0;
  recorder.onRequest = [&](const LinkerRequest&) { ++announced; };
  const Bytes command =
      packet([](unsigned char* b) { build_flash_write64xN_command(b, 0x100, 1, 2, 1); });
  Bytes first(kData.begin(), kData.begin() + PACKET_SIZE);
  first[0] = OP_WRITE;
  const Bytes read = packet([](unsigned char* b) { build_read_command(b, 0x100, 1); });
  recorder.onPacket(true, command.data(), PACKET_SIZE);
  recorder.onPacket(true, first.data(), PACKET_SIZE);
  recorder.onPacket(true, kData.data() + PACKET_SIZE, PACKET_SIZE);
  recorder.onPacket(true, read.data(), PACKET_SIZE);

  ASSERT_EQ(recorder.all().size(), 2u);
  EXPECT_EQ(announced, 2u);
  const LinkerRequest& w = recorder.all()[0];
  EXPECT_EQ(w.opcode, OP_FLASH_WRITE64XN);
  EXPECT_EQ(w.bytes, 2u * PACKET_SIZE);
  Bytes expected = kData;
  expected[0] = OP_WRITE;
  EXPECT_EQ(w.data, expected);
  EXPECT_EQ(recorder.all()[1].opcode, OP_READ);
  EXPECT_EQ(recorder.flashWrites(), 1u);
  EXPECT_EQ(recorder.only(OP_READ).size(), 1u);
}

}  // namespace
