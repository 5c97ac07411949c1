/*
 * Plays the host's side against a simulated linker: packets go in through hostOut, replies come
 * back through hostIn, and the tests compare both the replies and the bus cycles that the commands
 * caused. The fixture puts the linker on a RAM bus that records its cycles and can be told to
 * misbehave at one offset, so most tests set up memory, exchange packets, then look at replies,
 * memory or cycles. Replies queue inside the linker until they are read, so leftovers of one
 * exchange would turn up in the next. The last two tests use a cartridge preset instead, because
 * they need flash contents that outlast a power cut.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/chip_address.h"
#include "link/packets.h"
#include "sim/cartridge.h"
#include "sim/flash_programmer.h"
#include "sim/linker.h"
#include "sim/ram_bus.h"

namespace {

using Bytes = std::vector<unsigned char>;
using sim::BusCycle;

// An expected write cycle; value is the byte driven onto the bus.
BusCycle W(unsigned char chip, unsigned int offset, unsigned char value) {
  return {true, chip, offset, value};
}
// An expected read cycle; value is the byte that came back, so a comparison also checks what the
// chip showed.
BusCycle R(unsigned char chip, unsigned int offset, unsigned char value) {
  return {false, chip, offset, value};
}

// The packet is zeroed before the builder runs, so bytes that a builder leaves alone are known to
// be 0 and no test depends on stale memory.
Bytes build(const std::function<void(unsigned char*)>& builder) {
  Bytes p(PACKET_SIZE, 0);
  builder(p.data());
  return p;
}

// Steps of 3 modulo 256 give 64 different bytes, as 3 shares no factor with 256. A byte placed at
// the wrong offset within its packet therefore shows up as a mismatch.
Bytes dataPacket(unsigned char first) {
  Bytes p(PACKET_SIZE);
  for (int i = 0; i < PACKET_SIZE; ++i) p[i] = static_cast<unsigned char>(first + i * 3);
  return p;
}

// Keeps the order of the writes and drops the reads, so that a test can check command sequences
// without counting the polls in between.
std::vector<BusCycle> writesOnly(const std::vector<BusCycle>& cycles) {
  std::vector<BusCycle> w;
  std::copy_if(cycles.begin(), cycles.end(), std::back_inserter(w),
               [](const BusCycle& c) { return c.write; });
  return w;
}

// A chip that balks at one byte: writes there may not land, and reads there
// first play the given status bytes (what a chip shows while it works).
class BalkyBus : public sim::RamBus {
 public:
  // The default lies far beyond the chip's offsets, so the bus acts as plain RAM until a test
  // picks a byte. The offset alone is compared: it is watched on whichever chip is selected.
  unsigned int watch = 0xFFFFFFFF;
  // With this set, a write to the watched byte still goes out as a bus cycle but leaves the old
  // value in memory.
  bool stuck = false;
  // Used up from the front, one byte per read of the watched offset. Once it is empty, reads show
  // the memory again.
  std::deque<unsigned char> status;
  // Counts played status bytes and real reads alike, which gives the number of polls the linker
  // made.
  int watchReads = 0;

  // A played status byte returns without reaching RamBus::read, so tests count polls with
  // watchReads and not from the recorded cycles.
  unsigned char read(unsigned char chip, unsigned int offset) override {
    if (offset != watch) return RamBus::read(chip, offset);
    ++watchReads;
    if (status.empty()) return RamBus::read(chip, offset);
    unsigned char s = status.front();
    status.pop_front();
    return s;
  }
  void write(unsigned char chip, unsigned int offset, unsigned char value) override {
    // The old value is fetched before the write and through memory(), not read(), so that it
    // neither raises watchReads nor uses up a status byte.
    unsigned char old = memory(chip)[offset % size()];
    RamBus::write(chip, offset, value);
    // The byte is put back after RamBus::write has run, not by skipping that call, so the cycle is
    // still recorded; the time-out test expects to find the failed write among the cycles.
    if (stuck && offset == watch) memory(chip)[offset % size()] = old;
  }
};

class LinkerTest : public ::testing::Test {
 protected:
  void SetUp() override { bus.record(true); }

  // The whole vector goes out as one OUT transfer, which may span several packets or end in a
  // short one. A failed ASSERT here leaves this helper but not the calling test.
  void send(const Bytes& packet) {
    ASSERT_TRUE(linker.hostOut(packet.data(), static_cast<int>(packet.size())));
  }
  // One packet-sized IN transfer; true when it delivered.
  bool in(unsigned char* buf, int* len) {
    return linker.hostIn(buf, PACKET_SIZE, len) == sim::Linker::In::Done;
  }
  // Everything the linker has queued, each packet cut to its delivered length.
  std::vector<Bytes> replies() {
    // The loop also ends when a transfer fails, so it can't spin on replies that don't arrive. A
    // zero-length packet counts as delivered and is kept as an empty vector, which the empty-reply
    // fault case relies on.
    std::vector<Bytes> out;
    unsigned char buf[PACKET_SIZE];
    int len = 0;
    while (linker.pendingReplies() > 0 && in(buf, &len)) out.emplace_back(buf, buf + len);
    return out;
  }
  // All packets are sent before the first reply is read, so replies from several commands come
  // back in one list, in the order they were queued.
  std::vector<Bytes> exchange(const std::vector<Bytes>& packets) {
    for (const Bytes& p : packets) send(p);
    return replies();
  }
  std::vector<Bytes> exchange(const Bytes& command) {
    // The vector type is spelled out to pick the overload above; a bare braced command would match
    // this function again.
    return exchange(std::vector<Bytes>{command});
  }

  // The bus must be declared before the linker: members are built in this order and destroyed in
  // reverse, and the linker works on this bus throughout.
  BalkyBus bus;
  sim::Linker linker{bus};
};

// The leading bytes of a reply that the contract names (the rest are ignored).
struct Expected {
  // An empty prefix checks the length alone, as the cases with short data packets do.
  Bytes prefix;
  int len = PACKET_SIZE;
};

void expectReplies(const std::vector<Bytes>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("reply " + std::to_string(i));
    // Length and prefix are checked separately, so a reply with the right leading bytes but cut
    // short still fails. The next check keeps the prefix range inside the received bytes.
    ASSERT_EQ(static_cast<int>(got[i].size()), want[i].len);
    ASSERT_GE(got[i].size(), want[i].prefix.size());
    EXPECT_EQ(Bytes(got[i].begin(), got[i].begin() + want[i].prefix.size()), want[i].prefix);
  }
}

// The two chips hold different bytes at the same offset, so a read that went to the wrong chip
// would return 0x33 for 0x5A or the reverse. The offset 0x1ABCDE travels as the bytes 0x1A, 0xBC,
// 0xDE, each different, which exposes a swapped order.
TEST_F(LinkerTest, AnswersEachSingleReplyCommand) {
  bus.memory(1)[0x1ABCDE] = 0x5A;
  bus.memory(0)[0x1ABCDE] = 0x33;
  struct Case {
    std::string name;
    Bytes command;
    Bytes reply;
  };
  const std::vector<Case> cases = {
      {"get-version", build(build_getversion_command), {0, 0, 13}},
      {"read chip 1",
       build([](unsigned char* b) { build_read_command(b, 0x1ABCDE, 1); }),
       {OP_READ_REPLY, 0x1A, 0xBC, 0xDE, 0x5A}},
      {"read chip 0",
       build([](unsigned char* b) { build_read_command(b, 0x1ABCDE, 0); }),
       {OP_READ_REPLY, 0x1A, 0xBC, 0xDE, 0x33}},
      {"write",
       build([](unsigned char* b) { build_write_command(b, 0x2AAA, 0x55, 0); }),
       {OP_RESULT_SUCCESS}},
      {"blink-LED",
       build([](unsigned char* b) { build_blink_led_command(b, 2); }),
       {OP_RESULT_SUCCESS}},
      {"flash-write-N, N above 32",
       build([](unsigned char* b) {
         build_flash_write_N_command(b, 0x100, nullptr, 0, 0, 0);
         // The builder is called with a count of 0 and no data, then the count byte is overwritten
         // with 33, one more than a packet of this command may carry.
         b[7] = 33;
       }),
       {OP_RESULT_FAIL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectReplies(exchange(c.command), {{c.reply}});
  }
  // Opcodes that belong to replies are refused when they arrive as commands, just like unassigned
  // ones: one failure packet each, not silence.
  for (int opcode : std::vector<int>{OP_READ_REPLY, OP_FLASH_WRITE64XN_REPLY, 0x0A, OP_RESULT_FAIL,
                                     OP_RESULT_SUCCESS, 0x42, 0xFF}) {
    SCOPED_TRACE("unknown opcode " + std::to_string(opcode));
    Bytes command(PACKET_SIZE, 0);
    command[0] = static_cast<unsigned char>(opcode);
    expectReplies(exchange(command), {{{OP_RESULT_FAIL}}});
  }
}

TEST_F(LinkerTest, ReportsTheConfiguredFirmware) {
  linker.setFirmware(1, 14);
  expectReplies(exchange(build(build_getversion_command)), {{{0, 1, 14}}});
}

TEST_F(LinkerTest, WriteIsOneBusCycleAndLedValueIsKept) {
  exchange(build([](unsigned char* b) { build_write_command(b, 0x1ABCDE, 0x90, 1); }));
  // The whole list is compared, so an extra unlock cycle or a read-back after a plain write would
  // fail here.
  EXPECT_EQ(bus.cycles(), std::vector<BusCycle>{W(1, 0x1ABCDE, 0x90)});
  EXPECT_EQ(bus.memory(1)[0x1ABCDE], 0x90);

  exchange(build([](unsigned char* b) { build_blink_led_command(b, 2); }));
  EXPECT_EQ(linker.lastLedValue(), 2);
}

TEST_F(LinkerTest, OffsetsWrapAtTheChipsAddressLines) {
  // A 24-bit offset beyond 21 bits reaches the chip masked; the reply still
  // echoes the three bytes it was asked for.
  bus.memory(0)[0x000010] = 0x77;
  Bytes command(PACKET_SIZE, 0);
  command[0] = OP_READ;
  // 0xE0 sets just the three bits above the chip's 21 address lines: 0xE00010 & 0x1FFFFF =
  // 0x000010.
  command[1] = 0xE0;
  command[3] = 0x10;
  expectReplies(exchange(command), {{{OP_READ_REPLY, 0xE0, 0x00, 0x10, 0x77}}});
  EXPECT_EQ(bus.cycles(), std::vector<BusCycle>{R(0, 0x000010, 0x77)});
}

TEST_F(LinkerTest, Read64xNSendsTheChipUpwardAcrossItsEnd) {
  for (unsigned int i = 0; i < bus.size(); i += 61)
    bus.memory(1)[i] = static_cast<unsigned char>(i);
  for (unsigned int i = 0x1FFF00; i < 0x200000; ++i)
    bus.memory(1)[i] = static_cast<unsigned char>(i * 5);
  // The start of the chip gets a pattern of its own, so a read that wrapped to a wrong place or
  // ran on past the end would not match by chance.
  for (unsigned int i = 0; i < 0x100; ++i) bus.memory(1)[i] = static_cast<unsigned char>(~i);

  // 0x1FFF80 is 128 bytes before the end: packets 0 and 1 cover 0x1FFF80 to 0x1FFFFF, and packet 2
  // starts again at 0.
  const unsigned int start = 0x1FFF80;  // three packets: the last one from offset 0 on
  auto got = exchange(build([](unsigned char* b) { build_read64xN_command(b, start, 1, 3); }));
  ASSERT_EQ(got.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    Bytes want(PACKET_SIZE);
    for (int i = 0; i < PACKET_SIZE; ++i)
      want[i] = bus.memory(1)[(start + p * PACKET_SIZE + i) & CHIP_OFFSET_MASK];
    EXPECT_EQ(got[p], want) << "packet " << p;
  }
  ASSERT_EQ(bus.cycles().size(), 3u * 64);
  // Cycles 127 and 128 are the last byte before the wrap and the first one after it.
  EXPECT_EQ(bus.cycles()[127], R(1, 0x1FFFFF, bus.memory(1)[0x1FFFFF]));
  EXPECT_EQ(bus.cycles()[128], R(1, 0, bus.memory(1)[0]));
}

TEST_F(LinkerTest, Read64xNCounts) {
  // A count of 0 asks for nothing: there is no reply to wait for and the chip is not read.
  EXPECT_TRUE(
      exchange(build([](unsigned char* b) { build_read64xN_command(b, 0, 0, 0); })).empty());
  EXPECT_TRUE(bus.cycles().empty());
  EXPECT_EQ(exchange(build([](unsigned char* b) { build_read64xN_command(b, 0, 0, 255); })).size(),
            255u);
  // Nothing left over: the next command gets its own answer.
  expectReplies(exchange(build(build_getversion_command)), {{{0, 0, 13}}});
}

TEST_F(LinkerTest, ProgramsWithTheChipsOwnCycles) {
  // The 0xFF in the middle is what an erased byte already holds, so the programming loop may pass
  // over 0x101.
  const unsigned char data[3] = {0x12, 0xFF, 0x34};
  auto writeN = [&](unsigned char turbo) {
    return build(
        [&](unsigned char* b) { build_flash_write_N_command(b, 0x100, data, 1, 3, turbo); });
  };
  struct Case {
    std::string name;
    Bytes command;
    std::vector<BusCycle> cycles;
  };
  // For the two bytes that need programming, the plain way costs 2 * (4 writes + 1 poll) = 10
  // cycles. Unlock bypass costs 3 to enter, 2 * 3 for the bytes and 2 to leave, 11 in all, so it
  // pays off from three bytes on. The RAM shows the new byte at once, hence a single poll per
  // byte.
  const std::vector<Case> cases = {
      {"byte program",
       writeN(0),
       {W(1, 0x5555, 0xAA), W(1, 0x2AAA, 0x55), W(1, 0x5555, 0xA0), W(1, 0x100, 0x12),
        R(1, 0x100, 0x12),  // 0xFF at 0x101 needs no cycle
        W(1, 0x5555, 0xAA), W(1, 0x2AAA, 0x55), W(1, 0x5555, 0xA0), W(1, 0x102, 0x34),
        R(1, 0x102, 0x34)}},
      {"unlock bypass",
       writeN(1),
       {W(1, 0x5555, 0xAA), W(1, 0x2AAA, 0x55), W(1, 0x5555, 0x20), W(1, 0, 0xA0),
        W(1, 0x100, 0x12), R(1, 0x100, 0x12), W(1, 0, 0xA0), W(1, 0x102, 0x34), R(1, 0x102, 0x34),
        W(1, 0, 0x90), W(1, 0, 0x00)}},
      {"all erased values",
       build([](unsigned char* b) {
         const unsigned char ff[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
         // Unlock bypass is asked for here too, yet no cycle is expected: with nothing to program,
         // the mode must not even be entered.
         build_flash_write_32_command(b, 0x100, ff, 1, 1);
       }),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus.clearCycles();
    expectReplies(exchange(c.command), {{{OP_RESULT_SUCCESS}}});
    EXPECT_EQ(bus.cycles(), c.cycles);
  }
}

TEST_F(LinkerTest, FlashWrite32And64xNPlaceEveryByte) {
  // From 0x1FFFF0 there are 16 bytes left on the chip, so data[0] to data[15] land at its end and
  // data[16] to data[31] at offsets 0 to 15.
  Bytes data = dataPacket(0x01);
  expectReplies(exchange(build([&](unsigned char* b) {
                  build_flash_write_32_command(b, 0x1FFFF0, data.data(), 0, 0);
                })),
                {{{OP_RESULT_SUCCESS}}});
  // Runs past the chip's last byte continue at its first.
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(bus.memory(0)[(0x1FFFF0 + i) & CHIP_OFFSET_MASK], data[i]) << i;
  for (const BusCycle& c : bus.cycles()) EXPECT_LE(c.offset, CHIP_OFFSET_MASK);

  // While a request still awaits data, packets must be taken by count and not by their first byte.
  // The command counters checked below would show it if one had been run as a command.
  Bytes p0 = dataPacket(OP_WRITE), p1 = dataPacket(OP_READ);  // look like commands
  bus.clearCycles();
  auto command = build([](unsigned char* b) { build_flash_write64xN_command(b, 0x3000, 1, 2, 1); });
  send(command);
  send(p0);
  EXPECT_EQ(linker.pendingReplies(), 0);  // no answer before the last data packet
  send(p1);
  auto got = replies();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], OP_FLASH_WRITE64XN_REPLY);
  // Byte 6 of this reply holds the number of data packets programmed.
  EXPECT_EQ(got[0][6], 2);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(bus.memory(1)[0x3000 + i], p0[i]) << i;
    EXPECT_EQ(bus.memory(1)[0x3040 + i], p1[i]) << i;
  }
  EXPECT_EQ(linker.commands(OP_WRITE), 0);
  EXPECT_EQ(linker.commands(OP_READ), 0);
  // Unlock bypass once for the whole request, left after its last byte.
  auto writes = writesOnly(bus.cycles());
  EXPECT_EQ(std::count(writes.begin(), writes.end(), W(1, 0x5555, 0x20)), 1);
  ASSERT_GE(writes.size(), 5u);
  EXPECT_EQ(std::vector<BusCycle>(writes.begin(), writes.begin() + 3),
            (std::vector<BusCycle>{W(1, 0x5555, 0xAA), W(1, 0x2AAA, 0x55), W(1, 0x5555, 0x20)}));
  // Leaving bypass takes two writes and must come last, or the chip would still be in that mode
  // when the next command reaches it.
  EXPECT_EQ(std::vector<BusCycle>(writes.end() - 2, writes.end()),
            (std::vector<BusCycle>{W(1, 0, 0x90), W(1, 0, 0x00)}));
}

// The reply normally follows the last data packet. With a count of 0 no such packet comes, so the
// command itself has to trigger the reply, or the host would wait in vain.
TEST_F(LinkerTest, FlashWrite64xNWithNoPacketsAnswersAtOnce) {
  auto got =
      exchange(build([](unsigned char* b) { build_flash_write64xN_command(b, 0, 0, 0, 1); }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], OP_FLASH_WRITE64XN_REPLY);
  EXPECT_EQ(got[0][6], 0);
  // The next packet is a command again, not data.
  expectReplies(exchange(build(build_getversion_command)), {{{0, 0, 13}}});
  EXPECT_TRUE(writesOnly(bus.cycles()).empty());
}

// How the linker waits for a programmed byte: data polling at the byte.
TEST_F(LinkerTest, PollsTheByteUntilDoneOrTimedOut) {
  struct Case {
    std::string name;
    bool stuck;
    std::deque<unsigned char> status;
    bool ok;
    // Exact number of reads of the watched byte, so both giving up early and polling on after a
    // result are caught.
    int reads;
  };
  // The byte sent is 0x80. Statuses 0x00 and 0x40 differ from it with bit 5 clear, so polling goes
  // on and the third read finds the data. 0x20 has bit 5, the time-out flag, set, which allows one
  // more read: it decides between done and failed, as the byte may have finished at that very
  // moment. In the last case the chip keeps showing 0x00, and just the poll limit ends the wait.
  const std::vector<Case> cases = {
      {"done after busy reads", false, {0x00, 0x40}, true, 3},
      {"time-out flag, done by the re-read", false, {0x20}, true, 2},
      {"time-out flag, still not done", true, {0x20}, false, 2},
      {"never done, no time-out flag", true, {}, false, sim::FlashProgrammer::kMaxPolls},
  };
  const unsigned char data[3] = {0x80, 0x11, 0x22};
  for (unsigned char turbo : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (turbo ? ", turbo" : ""));
      // Memory is set afresh for each case, since the last one has written to it. The watched byte
      // starts as 0x00, so a stuck chip shows neither 0x80 nor the time-out flag; the others start
      // erased, which makes an unwanted write visible.
      for (unsigned int i = 0x100; i < 0x103; ++i) bus.memory(0)[i] = i == 0x100 ? 0x00 : 0xFF;
      bus.clearCycles();
      bus.watch = 0x100;
      bus.stuck = c.stuck;
      bus.status = c.status;
      bus.watchReads = 0;

      auto got = exchange(build(
          [&](unsigned char* b) { build_flash_write_N_command(b, 0x100, data, 0, 3, turbo); }));
      expectReplies(got, {{{c.ok ? OP_RESULT_SUCCESS : OP_RESULT_FAIL}}});
      EXPECT_EQ(bus.watchReads, c.reads);
      auto writes = writesOnly(bus.cycles());
      if (c.ok) {
        EXPECT_EQ(bus.memory(0)[0x102], 0x22);
        continue;
      }
      // A failed byte: reset, no further byte touched, bypass left.
      EXPECT_EQ(bus.memory(0)[0x101], 0xFF);
      EXPECT_EQ(bus.memory(0)[0x102], 0xFF);
      // The failed data write is followed at once by the reset command 0xF0; after it, turbo mode
      // still has to send the two writes that leave bypass.
      std::vector<BusCycle> tail = {W(0, 0x100, 0x80), W(0, 0, 0xF0)};
      if (turbo) {
        tail.push_back(W(0, 0, 0x90));
        tail.push_back(W(0, 0, 0x00));
      }
      ASSERT_GE(writes.size(), tail.size());
      EXPECT_EQ(std::vector<BusCycle>(writes.end() - tail.size(), writes.end()), tail);
    }
  }
}

TEST_F(LinkerTest, FlashWrite64xNFailureNamesThePacketsDoneAndTakesTheRest) {
  const unsigned int base = 0x8000;
  // The byte at 0x8000 + 64 + 10 = 0x804A is due to get 0x41 + 10 * 3 = 0x5F but keeps 0x00. Both
  // have bit 7 clear, so a check of that bit alone would take the byte as done.
  bus.watch = base + 64 + 10;  // a byte in the second packet never programs
  bus.stuck = true;
  bus.memory(0)[bus.watch] = 0x00;

  send(build([](unsigned char* b) { build_flash_write64xN_command(b, base, 0, 4, 0); }));
  std::vector<Bytes> packets;
  for (int p = 0; p < 4; ++p) {
    packets.push_back(dataPacket(static_cast<unsigned char>(0x40 + p)));
    send(packets.back());
    // The failure has already happened in the second packet, but it is reported after the fourth.
    // An early reply would come while the host is still sending data.
    if (p < 3) {
      EXPECT_EQ(linker.pendingReplies(), 0) << p;
    }
  }
  auto got = replies();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], OP_RESULT_FAIL);
  // One packet was completed before the failure; the half-programmed second one doesn't count.
  EXPECT_EQ(got[0][6], 1);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(bus.memory(0)[base + i], packets[0][i]);
  // Starts right behind the stuck byte: neither the rest of its packet nor the two packets after
  // it may be programmed, though the linker still accepts them.
  for (unsigned int a = base + 64 + 11; a < base + 256; ++a) EXPECT_EQ(bus.memory(0)[a], 0xFF) << a;
  expectReplies(exchange(build(build_getversion_command)), {{{0, 0, 13}}});
}

struct FaultCase {
  std::string name;
  sim::Fault fault;
  std::vector<Bytes> packets;
  std::vector<Expected> replies;
};

// The request and its n data packets as separate transfers, in the order the linker expects them.
std::vector<Bytes> flash64xN(unsigned char n) {
  std::vector<Bytes> packets = {
      build([n](unsigned char* b) { build_flash_write64xN_command(b, 0x1000, 0, n, 0); })};
  for (int i = 0; i < n; ++i) packets.push_back(dataPacket(static_cast<unsigned char>(i)));
  return packets;
}

TEST_F(LinkerTest, InjectsEachFaultKind) {
  using sim::FaultKind;
  const Bytes version = build(build_getversion_command);
  const Bytes read = build([](unsigned char* b) { build_read_command(b, 0x10, 0); });
  const Bytes write = build([](unsigned char* b) { build_write_command(b, 0x10, 0x00, 0); });
  const Bytes read3 = build([](unsigned char* b) { build_read64xN_command(b, 0, 0, 3); });
  // The fault's fields are, in order: kind, opcode it applies to (-1 for any), matching commands
  // to let pass, times to strike, a value whose meaning depends on the kind (a length, an opcode
  // or a count), and the packet of the reply it hits, counted from 0. So {ShortReply, OP_READ64XN,
  // 0, -1, 20, 1} cuts the second data packet to 20 bytes.
  const std::vector<FaultCase> cases = {
      {"silence", {FaultKind::Silence}, {version}, {}},
      {"silence on flash-write-64xN", {FaultKind::Silence}, flash64xN(2), {}},
      {"short version", {FaultKind::ShortReply, -1, 0, -1, 63}, {version}, {{{0, 0, 13}, 63}}},
      {"short read reply", {FaultKind::ShortReply, -1, 0, -1, 10}, {read}, {{{OP_READ_REPLY}, 10}}},
      {"empty reply", {FaultKind::ShortReply, -1, 0, -1, 0}, {write}, {{{}, 0}}},
      {"wrong opcode", {FaultKind::WrongOpcode, -1, 0, -1, 0x10}, {write}, {{{0x10}}}},
      {"version with wrong opcode",
       {FaultKind::WrongOpcode, -1, 0, -1, 3},
       {version},
       {{{3, 0, 13}}}},
      {"failure instead of read reply", {FaultKind::FailResult}, {read}, {{{OP_RESULT_FAIL}}}},
      {"failure instead of data", {FaultKind::FailResult}, {read3}, {{{OP_RESULT_FAIL}}}},
      {"failure instead of 64xN reply",
       {FaultKind::FailResult},
       flash64xN(2),
       {{{OP_RESULT_FAIL}}}},
      {"wrong count",
       {FaultKind::WrongCount, -1, 0, -1, 15},
       flash64xN(16),
       {{{OP_FLASH_WRITE64XN_REPLY, 0, 0, 0, 0, 0, 15}}}},
      {"wrong count leaves other replies",
       {FaultKind::WrongCount, -1, 0, -1, 15},
       {write},
       {{{OP_RESULT_SUCCESS}}}},
      {"other opcode untouched", {FaultKind::Silence, OP_READ}, {version}, {{{0, 0, 13}}}},
      {"data packet short",
       {FaultKind::ShortReply, OP_READ64XN, 0, -1, 20, 1},
       {read3},
       {{{}, 64}, {{}, 20}, {{}, 64}}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The linker is shared by all cases, so the last fault has to go before the next is added, or
    // both could strike.
    linker.clearFaults();
    linker.addFault(c.fault);
    expectReplies(exchange(c.packets), c.replies);
  }
}

// A fault touches the reply and not the work: a host that hears nothing can't conclude that its
// write did not happen.
TEST_F(LinkerTest, FaultsChangeOnlyWhatComesBack) {
  linker.addFault({sim::FaultKind::Silence});
  exchange(build([](unsigned char* b) { build_write_command(b, 0x20, 0x5A, 1); }));
  Bytes data = dataPacket(0);
  exchange(
      build([&](unsigned char* b) { build_flash_write_32_command(b, 0x40, data.data(), 1, 0); }));
  EXPECT_EQ(bus.memory(1)[0x20], 0x5A);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(bus.memory(1)[0x40 + i], data[i]);
}

TEST_F(LinkerTest, FaultStrikesAfterSkipForItsTimes) {
  // Lets one write pass, then strikes the next two. Commands with another opcode use up neither
  // number, so the six answers are: write succeeds, version, write fails, write fails, version,
  // write succeeds.
  linker.addFault({sim::FaultKind::FailResult, OP_WRITE, 1, 2});
  const Bytes write = build([](unsigned char* b) { build_write_command(b, 0, 0, 0); });
  const Bytes version = build(build_getversion_command);
  std::vector<unsigned char> firstBytes;
  for (const Bytes& command : {write, version, write, write, version, write}) {
    auto got = exchange(command);
    ASSERT_EQ(got.size(), 1u);
    firstBytes.push_back(got[0][0]);
  }
  EXPECT_EQ(firstBytes, (std::vector<unsigned char>{OP_RESULT_SUCCESS, 0, OP_RESULT_FAIL,
                                                    OP_RESULT_FAIL, 0, OP_RESULT_SUCCESS}));
  linker.clearFaults();
  // Any opcode, but a single strike: the version request uses it up and the write after it is
  // answered.
  linker.addFault({sim::FaultKind::Silence, -1, 0, 1});
  EXPECT_TRUE(exchange(version).empty());
  EXPECT_EQ(exchange(write).size(), 1u);
}

TEST_F(LinkerTest, SixthPacketOfABlockReadComesShort) {
  for (unsigned int i = 0; i < 128 * 64; ++i)
    bus.memory(1)[0x4000 + i] = static_cast<unsigned char>(i * 7);
  // Packet index 5 is the sixth packet, here cut to 12 bytes.
  linker.addFault({sim::FaultKind::ShortReply, OP_READ64XN, 0, 1, 12, 5});
  auto got = exchange(build([](unsigned char* b) { build_read64xN_command(b, 0x4000, 1, 128); }));
  ASSERT_EQ(got.size(), 128u);
  for (int p = 0; p < 128; ++p) {
    ASSERT_EQ(got[p].size(), p == 5 ? 12u : 64u) << p;
    for (std::size_t i = 0; i < got[p].size(); ++i) {
      // Each packet is compared at its own place, p * 64. The 52 bytes missing from the short
      // packet are lost, not moved into the next one, so packet 6 still starts at 0x4000 + 384.
      ASSERT_EQ(got[p][i], bus.memory(1)[0x4000 + p * 64 + i]) << p << ":" << i;
    }
  }
}

// A new command does not discard old replies, so a host that stopped reading early would take the
// stale data packet for its version reply. The USB reset empties the queue without unplugging the
// linker.
TEST_F(LinkerTest, UnreadRepliesStayQueuedUntilAUsbReset) {
  send(build([](unsigned char* b) { build_read64xN_command(b, 0, 0, 2); }));
  unsigned char buf[PACKET_SIZE];
  int len = 0;
  ASSERT_TRUE(in(buf, &len));
  send(build(build_getversion_command));
  EXPECT_EQ(linker.pendingReplies(), 2);  // the second data packet, then the version
  linker.usbReset();
  EXPECT_FALSE(in(buf, &len));
  EXPECT_FALSE(linker.unplugged());
  expectReplies(exchange(build(build_getversion_command)), {{{0, 0, 13}}});
}

TEST_F(LinkerTest, UnplugsAfterTheGivenTransfers) {
  const Bytes version = build(build_getversion_command);
  unsigned char buf[PACKET_SIZE];
  int len = 0;
  // The four are an OUT, an IN, an IN that times out and another OUT. The fourth is still accepted
  // and its command counted, but its reply is gone with the cable.
  linker.unplugAfter(4);
  EXPECT_TRUE(linker.hostOut(version.data(), PACKET_SIZE));
  EXPECT_TRUE(in(buf, &len));
  EXPECT_FALSE(in(buf, &len));  // a time-out counts as a packet too
  EXPECT_FALSE(linker.unplugged());
  EXPECT_TRUE(linker.hostOut(version.data(), PACKET_SIZE));
  EXPECT_TRUE(linker.unplugged());
  EXPECT_EQ(linker.pendingReplies(), 0);
  EXPECT_FALSE(in(buf, &len));
  EXPECT_FALSE(linker.hostOut(version.data(), PACKET_SIZE));
  // The two attempts after the unplugging are refused and not counted.
  EXPECT_EQ(linker.packets(), 4);
  EXPECT_EQ(linker.commands(OP_GETVERSION), 2);
}

TEST_F(LinkerTest, UnplugNowStopsEverything) {
  send(build(build_getversion_command));
  // Zero takes effect within this call, without waiting for another transfer, and the version
  // reply already queued can no longer be fetched.
  linker.unplugAfter(0);
  unsigned char buf[PACKET_SIZE];
  int len = 0;
  EXPECT_TRUE(linker.unplugged());
  EXPECT_FALSE(in(buf, &len));
  EXPECT_FALSE(linker.hostOut(buf, PACKET_SIZE));
}

TEST_F(LinkerTest, TracesEveryPacketMoved) {
  struct Seen {
    bool toLinker;
    int len;
    unsigned char first;
  };
  std::vector<Seen> seen;
  linker.setTrace([&](bool toLinker, const unsigned char* data, int len) {
    // An empty packet has no first byte to read, so 0xEE marks it. The callback refers to the
    // local list, so transfers may run only while this test body does.
    seen.push_back({toLinker, len, len > 0 ? data[0] : static_cast<unsigned char>(0xEE)});
  });
  linker.addFault({sim::FaultKind::ShortReply, OP_READ, 0, -1, 10});
  unsigned char buf[PACKET_SIZE];
  int len = 0;
  send(build(build_getversion_command));
  in(buf, &len);
  in(buf, &len);  // nothing pending: nothing delivered, nothing traced
  send(build([](unsigned char* b) { build_read_command(b, 0, 0); }));
  in(buf, &len);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].toLinker);
  EXPECT_EQ(seen[0].first, OP_GETVERSION);
  EXPECT_FALSE(seen[1].toLinker);
  EXPECT_EQ(seen[1].len, 64);
  EXPECT_TRUE(seen[2].toLinker);
  EXPECT_EQ(seen[2].first, OP_READ);
  EXPECT_FALSE(seen[3].toLinker);
  // The trace shows the packet as delivered, after the fault has cut it to 10 bytes.
  EXPECT_EQ(seen[3].len, 10);
  EXPECT_EQ(seen[3].first, OP_READ_REPLY);
}

// Transfers of many packets, as the host's requests now travel.
TEST_F(LinkerTest, AnInTransferTakesPacketsUntilFullOrShort) {
  for (int i = 0; i < 4 * 64; ++i) bus.memory(0)[i] = static_cast<unsigned char>(i);
  // Lets the first block read pass whole, then cuts packet 2 of the second one to 20 bytes.
  linker.addFault({sim::FaultKind::ShortReply, OP_READ64XN, 1, 1, 20, 2});
  send(build([](unsigned char* b) { build_read64xN_command(b, 0, 0, 4); }));
  unsigned char buf[8 * PACKET_SIZE];
  int len = 0;
  EXPECT_EQ(linker.hostIn(buf, 2 * PACKET_SIZE, &len), sim::Linker::In::Done);  // full
  EXPECT_EQ(len, 2 * PACKET_SIZE);
  // With room for eight packets and just two left, the transfer neither fills up nor meets a short
  // packet, so it stays open and reports the 128 bytes it has so far.
  EXPECT_EQ(linker.hostIn(buf, 8 * PACKET_SIZE, &len), sim::Linker::In::Waiting);  // ran dry
  EXPECT_EQ(len, 2 * PACKET_SIZE);
  EXPECT_TRUE(std::equal(buf, buf + len, bus.memory(0).begin() + 2 * PACKET_SIZE));

  send(build([](unsigned char* b) { build_read64xN_command(b, 0, 0, 4); }));  // third packet short
  EXPECT_EQ(linker.hostIn(buf, 8 * PACKET_SIZE, &len), sim::Linker::In::Done);
  // 64 + 64 + 20 = 148 bytes: the short packet ends the transfer even though there is room and a
  // fourth packet is queued.
  EXPECT_EQ(len, 2 * PACKET_SIZE + 20);
  EXPECT_EQ(linker.pendingReplies(), 1);
  // A 64-byte packet does not fit into 10 bytes; the transfer reports an overflow and delivers
  // nothing, not a cut packet.
  EXPECT_EQ(linker.hostIn(buf, 10, &len), sim::Linker::In::Overflow);
  EXPECT_EQ(len, 0);
}

TEST_F(LinkerTest, AnOutTransferIsTakenPacketByPacket) {
  Bytes request = build([](unsigned char* b) { build_flash_write64xN_command(b, 0x40, 1, 2, 0); });
  for (int i = 0; i < 2 * PACKET_SIZE; ++i) request.push_back(static_cast<unsigned char>(i));
  // The transfer is now 64 + 128 + 1 = 193 bytes long and splits into packets of 64, 64, 64 and 1.
  request.push_back(OP_GETVERSION);  // a get-version command cut to one byte: a short packet
  send(request);
  expectReplies(replies(), {{{OP_FLASH_WRITE64XN_REPLY, 0, 0, 0, 0, 0, 2}}, {{0, 0, 13}}});
  // Data byte 70 is the seventh byte of the second data packet, so this checks that the packets
  // are joined without a gap.
  EXPECT_EQ(bus.memory(1)[0x40 + 70], 70);
  EXPECT_EQ(linker.packets(), 6);  // four in, two out
}

// The cable goes part-way through a request or an erase: the cartridge keeps
// what the power did before it went.
TEST(LinkerPowerLoss, AFlashRequestCutShortKeepsThePacketsTaken) {
  auto cart = sim::makePreset("flash-4m");
  sim::Linker linker(*cart);
  Bytes request =
      build([](unsigned char* b) { build_flash_write64xN_command(b, 0x70000, 0, 4, 0); });
  // Appends four data packets of zeros. Programming flash can clear bits but not set them, so 0x00
  // can be written over the contents already there without an erase.
  request.resize(5 * PACKET_SIZE, 0x00);
  linker.unplugAfter(3);  // the command and two data packets
  // The transfer as a whole fails although three of its five packets were taken.
  EXPECT_FALSE(linker.hostOut(request.data(), static_cast<int>(request.size())));
  const std::vector<unsigned char> after = cart->dump();
  // The last byte of the second data packet, at 0x7007F; the next check looks at the first byte of
  // the third, at 0x70080.
  EXPECT_EQ(after[0x70000 + 2 * PACKET_SIZE - 1], 0x00);
  EXPECT_NE(after[0x70000 + 2 * PACKET_SIZE], 0x00);  // generated contents, not programmed
}

TEST(LinkerPowerLoss, AnEraseCutShortLeavesTheBlocksDoneErased) {
  sim::PresetOptions options;
  // Makes the erase last for 100 reads of the chip, so the test can stop it at a known point.
  options.timing.chipEraseReads = 100;
  auto cart = sim::makePreset("flash-4m", options);
  sim::Linker linker(*cart);
  // The six command writes of a chip erase: two unlock writes, 0x80, two more unlock writes, then
  // 0x10.
  const unsigned int writes[][2] = {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                                    {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x10}};
  Bytes packet(PACKET_SIZE, 0);
  for (const auto& w : writes) {
    build_write_command(packet.data(), w[0], static_cast<unsigned char>(w[1]), 0);
    ASSERT_TRUE(linker.hostOut(packet.data(), PACKET_SIZE));
  }
  build_read_command(packet.data(), 0, 0);
  // Each read command causes one chip read and so moves the erase on by one step. The replies may
  // stay queued, as sending doesn't wait for them.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(linker.hostOut(packet.data(), PACKET_SIZE));
  linker.unplugNow();  // 30 of 100 reads: 0x80000 * 30 / 100 = 0x26666 bytes
  const std::vector<unsigned char> after = cart->dump();
  EXPECT_TRUE(std::all_of(after.begin(), after.begin() + 0x26666,
                          [](unsigned char b) { return b == 0xFF; }));
  // One byte other than 0xFF is enough here. The range runs from where the erase stopped to the
  // end of that 64 KiB stretch, as the generated contents may hold some 0xFF bytes of their own.
  EXPECT_FALSE(std::all_of(after.begin() + 0x26666, after.begin() + 0x30000,
                           [](unsigned char b) { return b == 0xFF; }));
}

}  // namespace
