/*
 * Tests a device that plays a recorded trace back to a program in place of a linker. The fixture's
 * replay() writes lines to a scratch file, reads them as a trace and builds a TraceReplay from it,
 * whose messages collect in said. A test then acts as the program: it sends packets with
 * hostOut(), reads with hostIn(), and checks the replies, the messages and the verdict. As long as
 * the packets match the trace the recorded replies come back; after the first departure nothing is
 * answered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/trace_replay.h"
#include "support/scratch_dir.h"

namespace {

using Lines = std::vector<std::string>;
using In = sim::BulkDevice::In;

std::string run(int count, const char* byte) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(" ") + byte;
  return text;
}

// Packets of one byte value each: "OUT 64 04 ...", short ones "IN  10 ...".
std::string line(const char* direction, int len, const char* first, const char* rest = "00") {
  // The length includes the first byte, so the rest is repeated len - 1 times: a length of 10
  // gives one first byte and nine others. It must be at least 1, as the first byte is written
  // regardless.
  return std::string(direction) + " " + std::to_string(len) + " " + first + run(len - 1, rest);
}

// With the default arguments this gives the same 64 bytes as an OUT line made by line() with the
// same first byte, which is what lets the replay match them.
std::vector<unsigned char> packet(unsigned char first, unsigned char rest = 0, int len = 64) {
  std::vector<unsigned char> p(static_cast<std::size_t>(len), rest);
  if (len > 0) p[0] = first;
  return p;
}

// Holds one replay at a time. A new call of replay() destroys the previous one, so references from
// earlier calls become invalid, while the messages in said stay until a test clears them.
class TraceReplayTest : public ::testing::Test {
 protected:
  // The replay of a trace made of these lines; what it says goes to `said`.
  sim::TraceReplay& replay(const Lines& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    writeFile(scratch.path("t"), std::vector<unsigned char>(text.begin(), text.end()));
    sim::Trace trace;
    std::string error;
    EXPECT_TRUE(sim::readTrace(scratch.path("t"), &trace, &error)) << error;
    // The callback reaches said through this fixture, so the replay must not outlive it. Being
    // declared last, replay_ is destroyed before said.
    replay_ = std::make_unique<sim::TraceReplay>(
        std::move(trace), [this](const std::string& l) { said.push_back(l); });
    return *replay_;
  }

  static bool send(sim::TraceReplay& r, const std::vector<unsigned char>& bytes) {
    return r.hostOut(bytes.data(), static_cast<int>(bytes.size()));
  }

  ScratchDir scratch;
  Lines said;
  std::unique_ptr<sim::TraceReplay> replay_;
};

// Six packets: a request with three replies, then a request with one. The count field in the first
// request is 0, yet three replies are expected, so it is the recorded lines that decide how many
// are pending.
const Lines kRead3 = {
    line("OUT", 64, "04"),       line("IN ", 64, "A1", "A1"), line("IN ", 64, "A2", "A2"),
    line("IN ", 64, "A3", "A3"), line("OUT", 64, "09"),       line("IN ", 64, "11"),
};

// The recorded replies come back however the program groups its IN
// transfers, one for all three data packets or one each.
TEST_F(TraceReplayTest, AnswersWithTheRecordedRepliesInAnyGrouping) {
  for (int capacity : {192, 64}) {
    SCOPED_TRACE(capacity);
    sim::TraceReplay& r = replay(kRead3);
    ASSERT_TRUE(send(r, packet(0x04)));
    EXPECT_EQ(r.pendingReplies(), 3);
    std::vector<unsigned char> got;
    // With room for 192 bytes one transfer brings all three replies, with 64 it takes three. The
    // bytes joined together must be the same either way.
    while (got.size() < 192) {
      unsigned char buffer[192];
      // Starts at -1 so that a call which leaves the length unset is noticed.
      int len = -1;
      ASSERT_EQ(r.hostIn(buffer, capacity, &len), In::Done);
      ASSERT_EQ(len, capacity);
      got.insert(got.end(), buffer, buffer + len);
    }
    EXPECT_EQ(got[0], 0xA1);
    EXPECT_EQ(got[64 + 5], 0xA2);
    EXPECT_EQ(got[191], 0xA3);
    unsigned char reply[64];
    int len = -1;
    EXPECT_EQ(r.hostIn(reply, 64, &len), In::Waiting);  // nothing more before the next request
    EXPECT_EQ(len, 0);
    ASSERT_TRUE(send(r, packet(0x09)));
    ASSERT_EQ(r.hostIn(reply, 64, &len), In::Done);
    EXPECT_EQ(reply[0], 0x11);
    EXPECT_TRUE(r.followed());
    EXPECT_EQ(r.verdict(), "replay: the program followed the trace to its end (6 packets)");
  }
  EXPECT_TRUE(said.empty());
}

// A short reply ends the program's transfer, as on the bus; where the trace
// has no reply the program times out, as it did when the trace was made.
TEST_F(TraceReplayTest, ShortRepliesAndRecordedTimeOutsComeBackAsRecorded) {
  // The first request has no reply in the trace and the second has two, one of them short. The
  // requests differ in their other bytes, so each is matched to its own line.
  sim::TraceReplay& r = replay({line("OUT", 64, "01"), line("OUT", 64, "01", "01"),
                                line("IN ", 10, "03"), line("IN ", 64, "03", "03")});
  unsigned char buffer[128];
  int len = -1;
  ASSERT_TRUE(send(r, packet(0x01)));
  EXPECT_EQ(r.hostIn(buffer, 128, &len), In::Waiting);
  EXPECT_EQ(len, 0);
  ASSERT_TRUE(send(r, packet(0x01, 0x01)));
  // There is room for 128 bytes, but the 10-byte reply closes the transfer and the next reply
  // waits for another one.
  EXPECT_EQ(r.hostIn(buffer, 128, &len), In::Done);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(r.hostIn(buffer, 64, &len), In::Done);
  EXPECT_EQ(len, 64);
  EXPECT_TRUE(r.followed());
}

// The first packet that differs is reported with both packets and the bytes
// that differ; from then on the linker is silent.
TEST_F(TraceReplayTest, AChangedPacketIsReportedAndThenNothingAnswers) {
  sim::TraceReplay& r = replay(kRead3);
  std::vector<unsigned char> changed = packet(0x04);
  changed[3] = 0x40;
  changed[6] = 0x80;
  // A packet that differs is still accepted; the departure shows only in the messages and in the
  // silence that follows.
  ASSERT_TRUE(send(r, changed));
  const std::string zeros = run(57, "00");
  // The description comes from the trace's packet, not the program's, hence 0 packets at 0x000000
  // in spite of the changed bytes. The carets stand under bytes 3 and 6, counted from 0, and zeros
  // supplies the 57 bytes after the seven written out.
  EXPECT_EQ(said, (Lines{
                      "replay: packet 1 differs from the trace",
                      "  (trace line 1, part of request packet 1: read-64xN of 0 packets from "
                      "chip 0 at 0x000000)",
                      "  trace:   OUT 64 04 00 00 00 00 00 00" + zeros,
                      "  program: OUT 64 04 00 00 40 00 00 80" + zeros,
                      "                           ^^       ^^",
                      "  bytes that differ (trace/program): 3: 00/40, 6: 00/80",
                      "replay: no answer to the program from here on",
                  }));
  unsigned char buffer[64];
  int len = -1;
  EXPECT_EQ(r.pendingReplies(), 0);
  EXPECT_EQ(r.hostIn(buffer, 64, &len), In::Waiting);
  EXPECT_EQ(len, 0);
  EXPECT_TRUE(send(r, packet(0x09)));  // taken in, unanswered
  // Still the seven lines from above: only the first departure is reported.
  EXPECT_EQ(said.size(), 7u);
  EXPECT_FALSE(r.followed());
  EXPECT_EQ(r.verdict(), "replay: the program left the trace at packet 1 of 6");
}

// One transfer of the program: a packet sent, or an IN transfer of `in` bytes.
struct Step {
  std::vector<unsigned char> out;
  // Above 0 the step is a read with this capacity and out is ignored; at 0 the step sends out.
  int in = 0;
};
Step out(const std::vector<unsigned char>& p) { return {p, 0}; }
Step in(int capacity = 64) { return {{}, capacity}; }

TEST_F(TraceReplayTest, EveryWayOfLeavingTheTraceIsNamed) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    // The first message must match exactly, and empty means that nothing was said. The verdict
    // below is only a part of the full sentence.
    std::string first;
    std::string verdict;
  } cases[] = {
      {"a shorter packet",
       {out(packet(0x04, 0, 63))},
       "replay: packet 1 differs from the trace",
       "left the trace at packet 1 of 6"},
      {"a request where the trace has a reply",
       {out(packet(0x04)), out(packet(0x09))},
       "replay: packet 2: the program sent a packet where the trace has the linker's reply",
       "left the trace at packet 2 of 6"},
      {"a reply into too little room",
       {out(packet(0x04)), in(100)},
       "replay: packet 3: the program read the trace's reply into a transfer with room for 36 "
       "bytes",
       "left the trace at packet 3 of 6"},
      {"past the end",
       {out(packet(0x04)), in(), in(), in(), out(packet(0x09)), in(), out(packet(0x09))},
       "replay: packet 7: the program sent a packet past the trace's end (6 packets)",
       "left the trace at packet 7 of 6"},
      {"stopping early",
       {out(packet(0x04)), in(), in(), in()},
       "",
       "stopped after packet 4 of 6; the trace goes on with OUT 64 09 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The messages belong to the fixture and would otherwise carry over from the case before.
    said.clear();
    sim::TraceReplay& r = replay(kRead3);
    for (const Step& step : c.steps) {
      // Sized for the largest read among the steps, in(100). There the first 64-byte reply leaves
      // room for 36, too little for the second, which is packet 3. A step with a larger capacity
      // needs a larger buffer.
      unsigned char buffer[100];
      int len = 0;
      if (step.in > 0) {
        r.hostIn(buffer, step.in, &len);
      } else {
        send(r, step.out);
      }
    }
    EXPECT_EQ(said.empty() ? "" : said.front(), c.first);
    // This holds for both ends of the range: matching all six packets and then sending a seventh
    // does not count as following the trace, nor does stopping after four without any mismatch.
    EXPECT_FALSE(r.followed());
    EXPECT_NE(r.verdict().find(c.verdict), std::string::npos) << r.verdict();
  }
}

}  // namespace
