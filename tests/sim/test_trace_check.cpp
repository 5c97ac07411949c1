/*
 * Tests the comparison of a recorded packet trace with what an emulated linker answers to the same
 * requests. Each test sets up two benches and runs a list of requests through the first with
 * record(), which turns the traffic into trace text, writes it to a scratch file and reads it
 * back. That trace then goes to checkTrace() together with the second bench's linker. The benches
 * differ by preset or by a Change such as a poked byte, a fault or a firmware version, and the
 * expected report follows from that difference.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/packet_trace.h"
#include "link/packets.h"
#include "sim/cartridge.h"
#include "sim/linker.h"
#include "sim/trace_check.h"
#include "support/scratch_dir.h"

namespace {

using Packet = std::vector<unsigned char>;
using Packets = std::vector<Packet>;

// The buffer is zeroed before the builder runs, so bytes the builder leaves alone are 0 and don't
// vary between runs. The builder gets a bare pointer and must stay within PACKET_SIZE bytes.
Packet build(const std::function<void(unsigned char*)>& builder) {
  Packet p(PACKET_SIZE, 0);
  builder(p.data());
  return p;
}
Packet write(unsigned int offset, unsigned char data) {
  return build([=](unsigned char* b) { build_write_command(b, offset, data, 0); });
}
Packet read(unsigned int offset) {
  return build([=](unsigned char* b) { build_read_command(b, offset, 0); });
}

// What detection sends: the chip's codes in autoselect, then back to the
// array for the ROM name.
const Packets kDetect = {
    build(build_getversion_command),
    write(0x5555, 0xAA),
    write(0x2AAA, 0x55),
    write(0x5555, 0x90),
    read(0),
    read(1),
    read(3),
    read(2),
    write(0x5555, 0xAA),
    write(0x2AAA, 0x55),
    write(0x5555, 0xF0),
    read(0x24),
    build([](unsigned char* b) { build_read64xN_command(b, 0x100, 0, 2); }),
    build([](unsigned char* b) { build_blink_led_command(b, 2); }),
};

// A linker on a preset, and what a change of the test's makes of it.
struct Bench {
  // Declared before the linker, which is built on this cartridge, so it is destroyed after it.
  // Holding it by pointer keeps its address the same when a Bench is moved.
  std::unique_ptr<sim::Cartridge> cart;
  std::unique_ptr<sim::Linker> linker;
};
using Change = std::function<void(Bench&)>;

// The change runs last, when both parts exist, so it can poke the cartridge or set up the linker.
// A null change leaves the preset as it is.
Bench bench(const char* preset, const Change& change) {
  Bench b;
  b.cart = sim::makePreset(preset);
  b.linker = std::make_unique<sim::Linker>(*b.cart);
  if (change) change(b);
  return b;
}

// The packets run through a linker, recorded as the launcher records them
// (replies read after each request), and read back.
sim::Trace record(sim::Linker& linker, const Packets& packets, const ScratchDir& scratch) {
  std::string text;
  // The callback appends to the local text, so the linker must carry no more traffic once this
  // function has returned. The tests do their checking on a second Bench.
  linker.setTrace([&text](bool toLinker, const unsigned char* data, int len) {
    text += traceLine(toLinker, data, len) + "\n";
  });
  for (const Packet& p : packets) {
    linker.hostOut(p.data(), PACKET_SIZE);
    // Room for four packets; the longest answer asked for here is the two packets of the read-64xN
    // in kDetect. The result of hostIn is not checked, so that a linker made silent by a fault can
    // be recorded too.
    unsigned char reply[PACKET_SIZE * 4];
    int len = 0;
    linker.hostIn(reply, sizeof reply, &len);
  }
  writeFile(scratch.path("t"), std::vector<unsigned char>(text.begin(), text.end()));
  sim::Trace trace;
  std::string error;
  // EXPECT, because an ASSERT returns without a value and cannot be used in a function that
  // returns a Trace.
  EXPECT_TRUE(sim::readTrace(scratch.path("t"), &trace, &error)) << error;
  return trace;
}

TEST(TraceCheck, NamesEachDifferenceByWhatTheProgramReadsThere) {
  const struct {
    const char* name;
    const char* recordedOn;
    Change recordedChange;
    const char* checkedOn;
    Change checkedChange;
    // Packet numbers in the reports count requests and replies together, from 1. With one reply
    // each, the fourteen requests of kDetect fall on 1, 3, 5 and so on; the read-64xN at 25 has
    // two replies, 26 and 27, so blink-LED is 28 and its reply 29. That makes 15 replies.
    std::string report;
  } cases[] = {
      {"the same cartridge", "official-4m", nullptr, "official-4m", nullptr,
       "All 15 replies match.\n"},
      // The ROM name and the data read are alike: the codes alone differ.
      {"another cartridge", "official-4m", nullptr, "flash-4m", nullptr,
       "packet 14, reply 1 to packet 13 (read chip 0 at 0x000003): identification code: trace "
       "0x81, emulator 0x85\n"
       "packet 16, reply 1 to packet 15 (read chip 0 at 0x000002): block protection: trace 0x01, "
       "emulator 0x00\n"
       "15 replies in the trace: 13 match, 2 differ.\nDifferences by kind:\n"
       "  identification code: 1\n  block protection: 1\n"},
      {"another firmware", "official-4m", nullptr, "official-4m",
       [](Bench& b) { b.linker->setFirmware(0, 14); },
       "packet 2, reply 1 to packet 1 (get-version): firmware version: trace v0.13, emulator "
       "v0.14\n"
       "15 replies in the trace: 14 match, 1 differ.\nDifferences by kind:\n"
       "  firmware version: 1\n"},
      {"a failed write", "official-4m",
       [](Bench& b) {
         // The fault strikes the second write, packet 5, while the first one at packet 3 still
         // matches. It sits on the recording side, so the odd status byte appears as the trace's
         // value.
         b.linker->addFault({sim::FaultKind::FailResult, OP_WRITE, 1, 1});
       },
       "official-4m", nullptr,
       "packet 6, reply 1 to packet 5 (write 0x55 to chip 0 at 0x002AAA): status byte: trace "
       "0x10, emulator 0x11\n"
       "15 replies in the trace: 14 match, 1 differ.\nDifferences by kind:\n"
       "  status byte: 1\n"},
      {
          "data",
          "official-4m",
          nullptr,
          "official-4m",
          [](Bench& b) {
            b.cart->chip(0)->poke(0x24, 'X');
            // The read starts at 0x100, so its second packet covers 0x140 to 0x17F and these three
            // bytes land in reply 2. The first becomes 0x5A ^ 0x150 = 0x10A, stored as 0x0A, which
            // is the emulator's value in the report.
            for (unsigned int a = 0x150; a < 0x153; ++a) b.cart->chip(0)->poke(a, 0x5A ^ a);
          },
          "packet 24, reply 1 to packet 23 (read chip 0 at 0x000024): data: trace 0x56, emulator "
          "0x58\n"
          "packet 27, reply 2 to packet 25 (read-64xN of 2 packets from chip 0 at 0x000100): data: "
          "3 of 64 bytes differ, the first at chip offset 0x000150: trace 0xA4, emulator 0x0A\n"
          "15 replies in the trace: 13 match, 2 differ.\nDifferences by kind:\n  data: 2\n",
      },
      {"a silent emulator", "official-4m", nullptr, "official-4m",
       [](Bench& b) {
         b.linker->addFault({sim::FaultKind::Silence, OP_BLINK_LED});
       },
       "packet 29, reply 1 to packet 28 (blink-LED 2): no reply: the emulator sent nothing\n"
       "15 replies in the trace: 14 match, 1 differ.\nDifferences by kind:\n  no reply: 1\n"},
      {"a silent recording", "official-4m",
       [](Bench& b) {
         // Here the trace lacks a reply the emulator gives. None of its 14 replies differ, yet the
         // check must still fail because of the extra one.
         b.linker->addFault({sim::FaultKind::Silence, OP_GETVERSION});
       },
       "official-4m", nullptr,
       "after packet 1 (get-version): extra reply: the emulator sent IN  64 00 00 0D 00 00 00 "
       "00 00 ...\n"
       "14 replies in the trace: 14 match, 0 differ; the emulator sent 1 the trace does not "
       "have.\nDifferences by kind:\n  extra reply: 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    Bench recorded = bench(c.recordedOn, c.recordedChange);
    const sim::Trace trace = record(*recorded.linker, kDetect, scratch);
    Bench checked = bench(c.checkedOn, c.checkedChange);
    std::string report;
    const bool matched = sim::checkTrace(trace, *checked.linker, &report);
    // The expected result hangs on the case's name, so renaming that first case means changing
    // this string as well.
    EXPECT_EQ(matched, std::string(c.name) == "the same cartridge");
    EXPECT_EQ(report, c.report);
  }
}

// Reads after a program command are the chip's status, as the trace's own
// command cycles tell: a chip that answers otherwise there (here: one that
// fails, asked to turn a 0 into a 1) shows as flash status.
TEST(TraceCheck, ReadsWhileAChipProgramsAreItsStatus) {
  ScratchDir scratch;
  const Packets program = {write(0x5555, 0xAA), write(0x2AAA, 0x55), write(0x5555, 0xA0),
                           write(0x1000, 0x80), read(0x1000),        read(0x1000)};
  // Programming can only clear bits, so starting from 0xFF the write of 0x80 succeeds and the
  // second read gives 0x80. The other bench starts from 0x00, where bit 7 cannot be set, and
  // answers 0x20 instead. The first read, packet 9, is alike on both.
  Bench recorded = bench("flash-4m", [](Bench& b) { b.cart->chip(0)->poke(0x1000, 0xFF); });
  const sim::Trace trace = record(*recorded.linker, program, scratch);
  Bench checked = bench("flash-4m", [](Bench& b) { b.cart->chip(0)->poke(0x1000, 0x00); });
  std::string report;
  EXPECT_FALSE(sim::checkTrace(trace, *checked.linker, &report));
  EXPECT_EQ(report,
            "packet 12, reply 1 to packet 11 (read chip 0 at 0x001000): flash status: trace 0x80, "
            "emulator 0x20\n"
            "6 replies in the trace: 5 match, 1 differ.\nDifferences by kind:\n"
            "  flash status: 1\n");
}

// A long run of differences lists the first ones and counts them all.
TEST(TraceCheck, ListsTheFirstTwentyDifferencesAndCountsTheRest) {
  ScratchDir scratch;
  Packets reads;
  // Single reads give one reply each, so 25 requests make 25 possible differences, five more than
  // the report lists.
  for (unsigned int a = 0; a < 25; ++a) reads.push_back(read(0x1000 + a));
  Bench recorded = bench("flash-4m", nullptr);
  const sim::Trace trace = record(*recorded.linker, reads, scratch);
  Bench checked = bench("flash-4m", [](Bench& b) {
    for (unsigned int a = 0; a < 25; ++a) b.cart->chip(0)->poke(0x1000 + a, 0xEE ^ a);
  });
  std::string report;
  EXPECT_FALSE(sim::checkTrace(trace, *checked.linker, &report));
  const std::string tail =
      "(and 5 more)\n25 replies in the trace: 0 match, 25 differ.\nDifferences by kind:\n"
      "  data: 25\n";
  // Guards the subtraction below, which would wrap around if the report were shorter than the
  // tail.
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail) << report;
  std::size_t listed = 0;
  // Later entries are searched for with their line break, because "packet " also occurs inside an
  // entry, as in "reply 1 to packet 13". The first entry has no break before it and is found by
  // the plain word.
  for (std::size_t at = report.find("packet "); at != std::string::npos;
       at = report.find("\npacket ", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, static_cast<std::size_t>(sim::kListedDifferences));
}

}  // namespace
