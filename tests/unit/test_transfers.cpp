#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "link/packets.h"
#include "link/transfers.h"
#include "unit/link_fixture.h"

namespace {
const unsigned char kData[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// Each transfer as a call that reports whether the caller was told of success.
struct Call {
  const char* name;
  int opcode;
  std::function<bool()> run;
};

const std::vector<Call>& calls() {
  static const std::vector<Call> all = {
      {"write_byte", OP_WRITE, [] { return write_byte(0x5555, 0xAA, 0); }},
      {"read_byte", OP_READ, [] { return read_byte(0x5555, 0) != 0; }},
      {"read_64_bytes", OP_READ64XN, [] { return read_64_bytes(0x5555, 0) != nullptr; }},
      {"flash_write_32_bytes", OP_FLASH_WRITE_32,
       [] { return flash_write_32_bytes(0x5555, kData, 0, 0); }},
      {"flash_write_N_bytes", OP_FLASH_WRITE_N,
       [] { return flash_write_N_bytes(0x5555, kData, 0, 5, 0); }},
  };
  return all;
}

struct MessageCase {
  const char* call;
  sim::FaultKind kind;
  int arg;
  std::vector<std::string> lines;
};

class TransferMessages : public LinkFixture, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(TransferMessages, LogsItsLineAndReportsFailure) {
  const MessageCase& c = GetParam();
  const Call* call = nullptr;
  for (const Call& k : calls())
    if (c.call == std::string(k.name)) call = &k;
  ASSERT_NE(call, nullptr);
  bus.memory(0)[0x5555] = 0x42;  // so a good read is told apart from a failed one
  linker.addFault({c.kind, call->opcode, 0, 1, c.arg, 0});
  EXPECT_FALSE(call->run());
  EXPECT_EQ(log.lines(), c.lines);
}

const std::vector<std::string> kTimeout = {"", "Error: LIBUSB_ERROR_TIMEOUT", "Operation timed out."};

INSTANTIATE_TEST_SUITE_P(
    EveryRow, TransferMessages,
    ::testing::Values(
        MessageCase{"write_byte", sim::FaultKind::ShortReply, 10,
                    {"write_byte: libusb_bulk_transfer fail (addr=0x5555)"}},
        MessageCase{"write_byte", sim::FaultKind::FailResult, 0, {"write_byte: result = 0x10"}},
        MessageCase{"write_byte", sim::FaultKind::Silence, 0, kTimeout},
        MessageCase{"flash_write_32_bytes", sim::FaultKind::ShortReply, 10,
                    {"flash_write_32_bytes: libusb_bulk_transfer fail (addr=0x5555)"}},
        MessageCase{"flash_write_32_bytes", sim::FaultKind::FailResult, 0,
                    {"flash_write_32_bytes: result = 0x10"}},
        MessageCase{"flash_write_N_bytes", sim::FaultKind::ShortReply, 10,
                    {"flash_write_N_bytes: libusb_bulk_transfer fail (addr=0x5555)"}},
        MessageCase{"flash_write_N_bytes", sim::FaultKind::FailResult, 0,
                    {"flash_write_N_bytes: result = 0x10"}},
        MessageCase{"read_byte", sim::FaultKind::ShortReply, 10,
                    {"Timeout waiting for reply (addr=0x5555)"}},
        MessageCase{"read_byte", sim::FaultKind::FailResult, 0,
                    {"read_byte: get_read_reply failure"}},
        MessageCase{"read_byte", sim::FaultKind::Silence, 0, kTimeout},
        MessageCase{"read_64_bytes", sim::FaultKind::ShortReply, 10,
                    {"libusb_bulk_transfer fail (addr=0x5555)"}},
        MessageCase{"read_64_bytes", sim::FaultKind::Silence, 0, kTimeout}),
    [](const ::testing::TestParamInfo<MessageCase>& info) {
      return std::string(info.param.call) + "_" + std::to_string(info.index);
    });

using Transfers = LinkFixture;

TEST_F(Transfers, SucceedQuietlyOnAGoodLink) {
  bus.memory(1)[0x10] = 0x5A;
  EXPECT_TRUE(write_byte(0x20, 0x33, 1));
  EXPECT_EQ(bus.memory(1)[0x20], 0x33);
  EXPECT_EQ(read_byte(0x10, 1), 0x5A);
  unsigned char* packet = read_64_bytes(0x10, 1);
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet[0], 0x5A);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(Transfers, UnplugGivesNoDeviceLinesOnEveryLaterCall) {
  linker.unplugNow();
  EXPECT_EQ(read_byte(0, 0), 0);
  EXPECT_FALSE(write_byte(0, 0, 0));
  const std::vector<std::string> noDevice = {
      "", "Error: LIBUSB_ERROR_NO_DEVICE", "No such device (it may have been disconnected)."};
  std::vector<std::string> twice = noDevice;
  twice.insert(twice.end(), noDevice.begin(), noDevice.end());
  EXPECT_EQ(log.lines(), twice);
}

TEST_F(Transfers, Read64xNWithNoPacketsSendsOnlyTheCommand) {
  long before = linker.packets();
  unsigned char dest[1] = {0x77};
  EXPECT_TRUE(read_64xN_bytes(dest, 0x100, 0, 0));
  EXPECT_EQ(linker.packets() - before, 1);
  EXPECT_EQ(dest[0], 0x77);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(Transfers, Read64xNStopsAtAShortSixthPacket) {
  for (unsigned int i = 0; i < 128 * 64; ++i) bus.memory(0)[0x1000 + i] = i & 0xFF;
  linker.addFault({sim::FaultKind::ShortReply, OP_READ64XN, 0, 1, 20, 5});
  std::vector<unsigned char> dest(128 * 64, 0xEE);
  EXPECT_FALSE(read_64xN_bytes(dest.data(), 0x1000, 0, 128));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"libusb_bulk_transfer fail (addr=0x1000)"});
  for (unsigned int i = 0; i < 5 * 64; ++i) ASSERT_EQ(dest[i], i & 0xFF) << i;
  EXPECT_EQ(dest[6 * 64], 0xEE);
}

TEST_F(Transfers, Read64xNReadsEveryPacketInOrder) {
  for (unsigned int i = 0; i < 3 * 64; ++i) bus.memory(1)[0x1FFF00 + i % 0x100] = i & 0xFF;
  std::vector<unsigned char> dest(2 * 64);
  EXPECT_TRUE(read_64xN_bytes(dest.data(), 0x1FFF80, 1, 2));
  for (unsigned int i = 0; i < 128; ++i) ASSERT_EQ(dest[i], bus.memory(1)[0x1FFF80 + i]);
}

TEST_F(Transfers, FlashWrite64xNWithAWrongProcessedCount) {
  std::vector<unsigned char> data(16 * 64, 0x00);
  linker.addFault({sim::FaultKind::WrongCount, OP_FLASH_WRITE64XN, 0, 1, 15, 0});
  EXPECT_FALSE(flash_write_64xN_bytes(0, data.data(), 0, 16, 0));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "flash_write_64xN_bytes: processed 15 packets, but sent 16"});
}

TEST_F(Transfers, FlashWrite64xNAnsweredWithAResultReply) {
  std::vector<unsigned char> data(4 * 64, 0x00);
  linker.addFault({sim::FaultKind::WrongOpcode, OP_FLASH_WRITE64XN, 0, 1, OP_RESULT_SUCCESS, 0});
  EXPECT_FALSE(flash_write_64xN_bytes(0, data.data(), 0, 4, 0));
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"flash_write_64xN_bytes: result = 0x11"});
}

TEST_F(Transfers, FlashWrite64xNShortReply) {
  std::vector<unsigned char> data(64, 0x00);
  linker.addFault({sim::FaultKind::ShortReply, OP_FLASH_WRITE64XN, 0, 1, 8, 0});
  EXPECT_FALSE(flash_write_64xN_bytes(0x40, data.data(), 0, 1, 0));
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{
                "flash_write_64xN_bytes: libusb_bulk_transfer ENDPOINT_BULK_IN fail (addr=0x40)"});
}

TEST_F(Transfers, FlashWriteNAboveThirtyTwoIsRefusedWithoutSending) {
  long before = linker.packets();
  unsigned char data[64] = {};
  EXPECT_FALSE(flash_write_N_bytes(0, data, 0, 33, 0));
  EXPECT_EQ(linker.packets(), before);
  ASSERT_EQ(log.lines().size(), 1u);
}

TEST_F(Transfers, BytesOfARead64AreOverwrittenByTheNextExchange) {
  bus.memory(0)[0] = 0x11;
  bus.memory(0)[0x80] = 0x22;
  unsigned char* first = read_64_bytes(0, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[0], 0x11);
  read_64_bytes(0x80, 0);
  EXPECT_EQ(first[0], 0x22);
}
}  // namespace
