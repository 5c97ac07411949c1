/*
 * Drives the byte, 64-byte and flash transfers against a simulated linker and checks what the
 * caller is told, what is logged and what crosses the link. A typical test plants a fault or an
 * unplug, runs a transfer, then compares the return value with the exact log lines. One
 * table-driven suite pins the message for each kind of failure, and another checks that exchanges
 * after a failed read get their own replies. The remaining tests cover packet contents, transfer
 * counts and the shared reply buffer. Faults must be planted before the call they are meant to
 * hit.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "link/packets.h"
#include "link/transfers.h"
#include "link/usb_exchange.h"
#include "support/link_error_lines.h"
#include "unit/link_fixture.h"

namespace {
// Only the first 32 bytes are listed; the other 32 are zero by the rules of array initialisation.
const unsigned char kData[64] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// Each transfer as a call that reports whether the caller was told of success.
struct Call {
  const char* name;
  int opcode;
  // Folds the different return types into one bool: a bool as it is, a pointer as non-null, a byte
  // as non-zero. A byte that is really 0 would therefore look like a failure.
  std::function<bool()> run;
};

// The table is a function-local static, built on first use and kept until exit, so a pointer to
// one of its entries stays valid after the loop that found it.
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

// One row: `call` must match a name in calls(), `arg` is handed to the fault, and `lines` is the
// whole expected log, so an extra line fails the row as well. For ShortReply, `arg` is the length
// the reply is cut to.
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
  // Compares through std::string because two `const char*` values would be compared by address,
  // not by text.
  for (const Call& k : calls())
    if (c.call == std::string(k.name)) call = &k;
  // A row whose name matches no entry stops here, before the pointer is used.
  ASSERT_NE(call, nullptr);
  bus.memory(0)[0x5555] = 0x42;  // so a good read is told apart from a failed one
  linker.addFault({c.kind, call->opcode, 0, 1, c.arg, 0});
  EXPECT_FALSE(call->run());
  EXPECT_EQ(log.lines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, TransferMessages,
    ::testing::Values(
        MessageCase{"write_byte",
                    sim::FaultKind::ShortReply,
                    10,
                    {"write_byte: libusb_bulk_transfer fail (addr=0x5555)"}},
        MessageCase{"write_byte", sim::FaultKind::FailResult, 0, {"write_byte: result = 0x10"}},
        MessageCase{"write_byte", sim::FaultKind::Silence, 0, kTimeoutLines},
        MessageCase{"flash_write_32_bytes",
                    sim::FaultKind::ShortReply,
                    10,
                    {"flash_write_32_bytes: libusb_bulk_transfer fail (addr=0x5555)"}},
        MessageCase{"flash_write_32_bytes",
                    sim::FaultKind::FailResult,
                    0,
                    {"flash_write_32_bytes: result = 0x10"}},
        MessageCase{"flash_write_N_bytes",
                    sim::FaultKind::ShortReply,
                    10,
                    {"flash_write_N_bytes: libusb_bulk_transfer fail (addr=0x5555)"}},
        MessageCase{"flash_write_N_bytes",
                    sim::FaultKind::FailResult,
                    0,
                    {"flash_write_N_bytes: result = 0x10"}},
        MessageCase{"read_byte",
                    sim::FaultKind::ShortReply,
                    10,
                    {"Timeout waiting for reply (addr=0x5555)"}},
        MessageCase{
            "read_byte", sim::FaultKind::FailResult, 0, {"read_byte: get_read_reply failure"}},
        MessageCase{"read_byte", sim::FaultKind::Silence, 0, kTimeoutLines},
        MessageCase{"read_64_bytes",
                    sim::FaultKind::ShortReply,
                    10,
                    {"libusb_bulk_transfer fail (addr=0x5555)"}},
        MessageCase{"read_64_bytes", sim::FaultKind::Silence, 0, kTimeoutLines}),
    [](const ::testing::TestParamInfo<MessageCase>& info) {
      // The index keeps test names unique, which gtest requires: write_byte has three rows, which
      // become write_byte_0, write_byte_1 and write_byte_2.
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

TEST_F(Transfers, UnplugIsToldOnceAndNothingIsSentAfterIt) {
  linker.unplugNow();
  // This first call is the one that runs into the unplug and logs it; the six calls below must
  // fail without adding a line.
  EXPECT_EQ(read_byte(0, 0), 0);
  // Taken after the failing read, so any transfer that read attempted is not held against the
  // later calls.
  const int bulk = sim::fakeusb::calls().bulk;
  unsigned char data[2 * 64] = {};
  EXPECT_FALSE(write_byte(0, 0, 0));
  EXPECT_FALSE(read_64xN_bytes(data, 0, 0, 2));
  EXPECT_EQ(read_64_bytes(0, 0), nullptr);
  EXPECT_FALSE(flash_write_32_bytes(0, data, 0, 0));
  EXPECT_FALSE(flash_write_N_bytes(0, data, 0, 5, 0));
  EXPECT_FALSE(flash_write_64xN_bytes(0, data, 0, 2, 0));
  EXPECT_EQ(sim::fakeusb::calls().bulk, bulk);
  // Compared once, after all the calls, so a second report from any of them would make the log too
  // long.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "", "Error: LIBUSB_ERROR_NO_DEVICE",
                             "No such device (it may have been disconnected).", LINKER_GONE_LINE}));
}

TEST_F(Transfers, UnplugInsideARequestFailsItAndTheRest) {
  std::vector<unsigned char> data(16 * 64, 0x00);
  linker.unplugAfter(5);  // the command and four data packets get through
  // Of the 17 packets this request needs, one command and 16 of data, 5 get through, so the link
  // drops with 12 data packets still to go.
  EXPECT_FALSE(flash_write_64xN_bytes(0, data.data(), 0, 16, 0));
  EXPECT_FALSE(write_byte(0, 0, 0));
  EXPECT_EQ(log.lines().size(), 4u);
  EXPECT_EQ(log.lines().back(), LINKER_GONE_LINE);
}

// Every exchange, failed ones included, reuses the one reply transfer made
// for the first; a request that fails takes its waiting reply transfer back,
// and closing frees it.
TEST_F(Transfers, TheReplyTransferIsMadeOnceAndFreedAtClose) {
  std::vector<unsigned char> data(16 * 64, 0x00);
  std::vector<unsigned char> dest(128 * 64);
  EXPECT_TRUE(read_64xN_bytes(dest.data(), 0, 0, 128));
  // The fault hits a single write: the first call times out and the identical one after it
  // succeeds, which shows that the reply transfer can be used again after a timeout.
  linker.addFault({sim::FaultKind::Silence, OP_WRITE, 0, 1, 0, 0});
  EXPECT_FALSE(write_byte(0x10, 1, 0));
  EXPECT_TRUE(write_byte(0x10, 1, 0));
  linker.unplugAfter(5);
  EXPECT_FALSE(flash_write_64xN_bytes(0, data.data(), 0, 16, 0));
  // Checked before closing, so it is the failed request itself that must have taken its reply
  // transfer back.
  EXPECT_EQ(sim::fakeusb::transfersInFlight(), 0);
  // Closing has to come before the counts are read, since the transfer is freed only then.
  closeLinker();
  const sim::fakeusb::Calls& c = sim::fakeusb::calls();
  EXPECT_EQ(c.allocated, 1);
  EXPECT_EQ(c.freed, 1);
  EXPECT_EQ(c.misuse, 0);
}

// A failure that leaves replies queued in the linker, then a run that must
// go on as if it had not happened.
struct StaleCase {
  // Used unchanged as the gtest name suffix, so it must be unique and hold no spaces or
  // punctuation.
  const char* what;
  sim::Fault fault;
  std::function<bool()> failing;
};

class StaleReplies : public LinkFixture, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleReplies, AreDrainedBeforeTheNextExchange) {
  // Gives neighbouring addresses different values, for example 0x10 holds (16 * 7 + 3) & 0xFF =
  // 0x73. The longest read, 255 * 64 = 0x3FC0 bytes from 0, stays inside the filled 0x4000.
  for (unsigned int i = 0; i < 0x4000; ++i) bus.memory(0)[i] = (i * 7 + 3) & 0xFF;
  linker.addFault(GetParam().fault);
  // Without a real failure there would be nothing to recover from, so the test stops here if the
  // call succeeds.
  ASSERT_FALSE(GetParam().failing());
  // Drops the lines of the planted failure, so the check for an empty log below speaks only for
  // the exchanges that follow.
  log.clear();

  EXPECT_EQ(read_byte(0x10, 0), bus.memory(0)[0x10]);
  std::vector<unsigned char> dest(4 * 64);
  EXPECT_TRUE(read_64xN_bytes(dest.data(), 0x200, 0, 4));
  EXPECT_TRUE(std::equal(dest.begin(), dest.end(), bus.memory(0).begin() + 0x200));
  EXPECT_TRUE(write_byte(0x20, 0x33, 0));
  EXPECT_TRUE(log.lines().empty());
  // A refusal shows that replies are still paired with their own requests: if the write took an
  // older success reply instead, it would report success.
  linker.addFault({sim::FaultKind::FailResult, OP_WRITE, 0, 1, 0, 0});
  EXPECT_FALSE(write_byte(0x21, 0x44, 0));  // refused, and told so
  EXPECT_EQ(log.lines(), std::vector<std::string>{"write_byte: result = 0x10"});
  EXPECT_EQ(linker.pendingReplies(), 0);
}

// Lives at namespace scope because the captureless lambdas below run long after the table is
// built. It is sized for the longest read, 255 packets.
std::vector<unsigned char> g_dest(255 * 64);

// The last two numbers of each fault are the length the reply is cut to and the zero-based packet
// it applies to. {20, 5} cuts the sixth packet to 20 bytes, with 122 of the 128 still behind it;
// {63, 0} is a first packet just one byte short.
INSTANTIATE_TEST_SUITE_P(
    Failures, StaleReplies,
    ::testing::Values(StaleCase{"ShortSixthOf128",
                                {sim::FaultKind::ShortReply, OP_READ64XN, 0, 1, 20, 5},
                                [] { return read_64xN_bytes(g_dest.data(), 0x1000, 0, 128); }},
                      StaleCase{"EmptyFirstOf255",
                                {sim::FaultKind::ShortReply, OP_READ64XN, 0, 1, 0, 0},
                                [] { return read_64xN_bytes(g_dest.data(), 0, 0, 255); }},
                      StaleCase{"ShortFirstOfTwo",
                                {sim::FaultKind::ShortReply, OP_READ64XN, 0, 1, 63, 0},
                                [] { return read_64xN_bytes(g_dest.data(), 0x40, 0, 2); }},
                      StaleCase{"ShortRead64",
                                {sim::FaultKind::ShortReply, OP_READ64XN, 0, 1, 10, 0},
                                [] { return read_64_bytes(0x40, 0) != nullptr; }}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return info.param.what; });

// The host side of every request moves as one OUT and at most one IN
// transfer, while the linker sees the very packets one transfer per packet
// would carry, G_buf's leftover bytes included.
TEST_F(Transfers, EachRequestIsOneTransferEachWayWithTheSamePackets) {
  std::vector<std::vector<unsigned char>> seen;
  linker.setTrace([&](bool toLinker, const unsigned char* data, int len) {
    // Keeps only the packets going to the linker, copied because the list is compared after the
    // calls have returned.
    if (toLinker) seen.emplace_back(data, data + len);
  });
  std::vector<unsigned char> data(16 * 64);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 5 + 1);
  std::vector<unsigned char> dest(128 * 64);
  const int bulk = sim::fakeusb::calls().bulk;
  EXPECT_TRUE(flash_write_64xN_bytes(0x100, data.data(), 1, 16, 1));
  EXPECT_TRUE(flash_write_N_bytes(0x900, kData, 1, 5, 0));
  EXPECT_TRUE(read_64xN_bytes(dest.data(), 0x100, 1, 128));
  linker.setTrace(nullptr);  // the shutdown in TearDown outlives `seen`
  // Three requests, each with one OUT and one IN transfer, make 6, although the first alone sends
  // 17 packets.
  EXPECT_EQ(sim::fakeusb::calls().bulk - bulk, 6);

  // Rebuilds the expected packets in one running buffer, replies included, in the same order as
  // the requests, because a command is built over what the last reply left. The list ends with 19
  // packets: a command, 16 of data, then two more commands.
  std::vector<std::vector<unsigned char>> expected;
  unsigned char buf[64] = {};
  std::memcpy(buf, G_buf, 64);  // whatever the exchange before left
  build_flash_write64xN_command(buf, 0x100, 1, 16, 1);
  expected.emplace_back(buf, buf + 64);
  for (int i = 0; i < 16; ++i) {
    build_flash_write64xN_data_packet(buf, data.data() + 64 * i);
    expected.emplace_back(buf, buf + 64);
  }
  std::memset(buf, 0, sizeof buf);  // each reply lands whole in the shared buffer
  build_flash_write64xN_reply(buf, 16);
  build_flash_write_N_command(buf, 0x900, kData, 1, 5, 0);
  expected.emplace_back(buf, buf + 64);
  std::memset(buf, 0, sizeof buf);
  build_reply_success(buf);
  build_read64xN_command(buf, 0x100, 1, 128);
  expected.emplace_back(buf, buf + 64);
  EXPECT_EQ(seen, expected);
  // Only the first 16 * 64 = 1024 bytes are compared; the five bytes written at 0x900 also fall
  // within the read, but beyond that part.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), dest.begin()));
}

// A count of zero still sends the command, but no reply is waited for, so the call succeeds
// without a timeout line. The 0x77 would give away any write to the destination.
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
  // The address logged is where the request began, not that of the sixth packet, which would be
  // 0x1140.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"libusb_bulk_transfer fail (addr=0x1000)"});
  // The five packets before the short one must have been delivered. Bytes 320 to 383, the sixth
  // packet's place, are left unchecked.
  for (unsigned int i = 0; i < 5 * 64; ++i) ASSERT_EQ(dest[i], i & 0xFF) << i;
  // First byte of the seventh packet's place: it keeps the 0xEE fill, whereas the memory pattern
  // would have put 0x80 there.
  EXPECT_EQ(dest[6 * 64], 0xEE);
}

TEST_F(Transfers, Read64xNReadsEveryPacketInOrder) {
  for (unsigned int i = 0; i < 3 * 64; ++i) bus.memory(1)[0x1FFF00 + i % 0x100] = i & 0xFF;
  std::vector<unsigned char> dest(2 * 64);
  // The two packets cover 0x1FFF80 to 0x1FFFFF, so the address needs more than 16 bits to arrive
  // intact.
  EXPECT_TRUE(read_64xN_bytes(dest.data(), 0x1FFF80, 1, 2));
  for (unsigned int i = 0; i < 128; ++i) ASSERT_EQ(dest[i], bus.memory(1)[0x1FFF80 + i]);
}

TEST_F(Transfers, FlashWrite64xNWithAWrongProcessedCount) {
  std::vector<unsigned char> data(16 * 64, 0x00);
  // Here the fault's argument is the count put in the reply: 15 against 16 sent is enough to fail
  // the whole write.
  linker.addFault({sim::FaultKind::WrongCount, OP_FLASH_WRITE64XN, 0, 1, 15, 0});
  EXPECT_FALSE(flash_write_64xN_bytes(0, data.data(), 0, 16, 0));
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"flash_write_64xN_bytes: processed 15 packets, but sent 16"});
}

TEST_F(Transfers, FlashWrite64xNAnsweredWithAResultReply) {
  std::vector<unsigned char> data(4 * 64, 0x00);
  // Even a success result is refused, because this transfer expects its own kind of reply, the one
  // that carries a packet count.
  linker.addFault({sim::FaultKind::WrongOpcode, OP_FLASH_WRITE64XN, 0, 1, OP_RESULT_SUCCESS, 0});
  EXPECT_FALSE(flash_write_64xN_bytes(0, data.data(), 0, 4, 0));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"flash_write_64xN_bytes: result = 0x11"});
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
  // 33 is the first count over the limit. The array holds 64 bytes, so it is the count that is
  // refused, not the size of the data.
  EXPECT_FALSE(flash_write_N_bytes(0, data, 0, 33, 0));
  EXPECT_EQ(linker.packets(), before);
  ASSERT_EQ(log.lines().size(), 1u);
}

// The pointer returned by read_64_bytes leads into a buffer that later exchanges reuse, so a
// caller must copy the bytes it wants to keep. Here first[0] turns from 0x11 to 0x22 without being
// assigned.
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
