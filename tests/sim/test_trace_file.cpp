/*
 * Tests the reading of trace files, from single lines up to whole recordings. parseTraceLine() is
 * fed good and bad lines, and readTrace() is run on files written to a scratch directory: plain,
 * gzipped, cut short, malformed, empty and missing. The shared sample kSample and its checks in
 * expectSample() pin down how packets are tied to the request they belong to. The last test covers
 * the text that describeCommand() makes from a packet's bytes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "sim/trace_file.h"
#include "support/scratch_dir.h"

namespace {

// Each byte comes with a space before it, so the result can be appended directly to a length: "IN
// 63" + hexRun(63) is a whole line.
std::string hexRun(int count, const char* byte = "AB") {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(" ") + byte;
  return text;
}

void writeText(const std::string& path, const std::string& text) {
  writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// Returns void because the ASSERT macros require it. A failed one leaves only this helper, and the
// calling test goes on.
void writeGzip(const std::string& path, const std::string& text) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())),
            static_cast<int>(text.size()));
  // Closing flushes the remaining data and writes the gzip trailer, so a failure here means an
  // incomplete file even when gzwrite succeeded.
  ASSERT_EQ(gzclose(file), Z_OK);
}

TEST(TraceFile, ReadsPacketLinesWithOrWithoutTheirTime) {
  const struct {
    std::string line;
    bool toLinker;
    int len;
  } cases[] = {
      {"OUT 64" + hexRun(64), true, 64},
      {"IN  63" + hexRun(63, "0f"), false, 63},
      {"IN   0", false, 0},
      {"OUT  1 11 @0.004211", true, 1},
      {"IN  64" + hexRun(64) + " @12", false, 64},
      {"OUT 2\t01  02   ", true, 2},
  };
  // These cases cover direction and length only. They include the empty packet, the full 64 bytes,
  // a time with or without a fraction, and tabs or repeated spaces between fields.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    sim::TracePacket p;
    std::string error;
    ASSERT_TRUE(sim::parseTraceLine(c.line, &p, &error)) << error;
    EXPECT_EQ(p.toLinker, c.toLinker);
    EXPECT_EQ(p.len, c.len);
  }
  sim::TracePacket p;
  std::string error;
  // Checks the byte values themselves, with upper and lower case hex digits mixed, and that the
  // time is not taken for a fourth byte.
  ASSERT_TRUE(sim::parseTraceLine("IN   3 0f A0 ff @1.5", &p, &error));
  EXPECT_EQ(std::vector<unsigned char>(p.bytes, p.bytes + 3),
            (std::vector<unsigned char>{0x0F, 0xA0, 0xFF}));
}

// The cases sit just past what is accepted: a length of 65, a byte of one digit, a second time, or
// a time before the last byte. Where "@x" is no valid time, it counts as one byte too many.
TEST(TraceFile, RefusesLinesThatAreNotWhatTheWriterWrites) {
  const struct {
    std::string line;
    const char* reason;
  } cases[] = {
      {"OUTX 1 00", "not a packet line"},
      {"out 1 00", "not a packet line"},
      {"OUT 65" + hexRun(65), "bad length '65'"},
      {"OUT -1", "bad length"},
      {"OUT x1 00", "bad length"},
      {"IN  3 00 11", "only 2 bytes where the length says 3"},
      {"IN  1 00 11", "more bytes than the length 1 says"},
      {"IN  2 00 1", "bad byte '1'"},
      {"IN  2 00 1G", "bad byte '1G'"},
      {"IN  1 00 @0.1 @0.2", "more bytes"},
      {"IN  1 @0.1 00", "bad byte '@0.1'"},
      {"IN  1 00 @x", "more bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    sim::TracePacket p;
    std::string error;
    EXPECT_FALSE(sim::parseTraceLine(c.line, &p, &error));
    // Only a part of the message is looked for, so a reason may be shortened, as "bad length" is
    // for -1 and x1.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// What the program's recorder writes: comment lines around the packets and
// the time at the end of each; blank lines and CRLF endings from an editor.
const std::string kSample = "# program: vanterra-cli 1.4.0\n"
                            "# os: Linux 6.1\n"
                            "# command: vanterra-cli flash small.ngp\r\n"
                            "OUT 64 07 00 01 00 00 00 02 00 01" +
                            hexRun(55) +
                            " @0.000100\n"
                            "OUT 64" +
                            hexRun(64, "11") +
                            " @0.000200\n"
                            "\n"
                            "OUT 64" +
                            hexRun(64, "22") +
                            " @0.000300\r\n"
                            "IN  64 08 00 00 00 00 00 02" +
                            hexRun(57, "00") +
                            " @0.004000\n"
                            "OUT 64 04 00 00 00 00 00 02" +
                            hexRun(57, "00") +
                            "\n"
                            "IN  64" +
                            hexRun(64, "33") +
                            "\n"
                            "IN  64" +
                            hexRun(64, "44") +
                            "\n"
                            "# result: done\n";

void expectSample(const sim::Trace& t) {
  EXPECT_EQ(t.program, "vanterra-cli 1.4.0");
  // This line of the sample ends in CRLF, so the match also shows that the carriage return is
  // dropped.
  EXPECT_EQ(t.command, "vanterra-cli flash small.ngp");
  EXPECT_FALSE(t.cutOff);
  // Stops before the loop indexes packets that may not be there.
  ASSERT_EQ(t.packets.size(), 7u);
  // Packet: line, request it belongs to, its place in it.
  const long expected[7][3] = {{4, 1, 0}, {5, 1, 1},  {7, 1, 2}, {8, 1, 0},
                               {9, 5, 0}, {10, 5, 0}, {11, 5, 1}};
  for (std::size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(t.packets[i].line, expected[i][0]);
    EXPECT_EQ(t.packets[i].request, expected[i][1]);
    EXPECT_EQ(t.packets[i].part, expected[i][2]);
  }
  EXPECT_EQ(t.packets[6].bytes[63], 0x44);
}

TEST(TraceFile, ReadsTheRecordersFilePlainOrGzipped) {
  ScratchDir scratch;
  writeText(scratch.path("t.trace"), kSample);
  writeGzip(scratch.path("t.trace.gz"), kSample);
  for (const char* name : {"t.trace", "t.trace.gz"}) {
    SCOPED_TRACE(name);
    sim::Trace t;
    std::string error;
    ASSERT_TRUE(sim::readTrace(scratch.path(name), &t, &error)) << error;
    expectSample(t);
  }
}

// A recording cut off by a crash keeps what came before it: a gzip stream
// without its end, a last line without its break.
TEST(TraceFile, ACutOffRecordingKeepsItsWholeLines) {
  ScratchDir scratch;
  writeGzip(scratch.path("whole.gz"), kSample);
  std::vector<unsigned char> gz = readFile(scratch.path("whole.gz"));
  // Keeping two thirds removes the end of the compressed data and the trailer. How many packets
  // survive depends on the compression, so this case asks for at least one.
  gz.resize(gz.size() * 2 / 3);
  writeFile(scratch.path("cut.gz"), gz);
  // Twenty characters into the reply the text stops at "IN  64 08 00 00 00 0", in the middle of a
  // byte. The three OUT packets before it are whole and must be kept.
  writeText(scratch.path("cut.trace"), kSample.substr(0, kSample.find("IN  64 08") + 20));
  const struct {
    const char* name;
    std::size_t atLeast;
  } cases[] = {{"cut.gz", 1}, {"cut.trace", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Trace t;
    std::string error;
    ASSERT_TRUE(sim::readTrace(scratch.path(c.name), &t, &error)) << error;
    // The torn end is flagged, not reported as an error, unlike a bad line that has its line
    // break.
    EXPECT_TRUE(t.cutOff);
    EXPECT_GE(t.packets.size(), c.atLeast);
    EXPECT_LT(t.packets.size(), 7u);
  }
}

TEST(TraceFile, RefusesAFileItCannotTrustNamingTheLine) {
  ScratchDir scratch;
  writeText(scratch.path("bad"), "# program: x\nOUT  1 00\nIN  2 00\nIN  1 00\n");
  writeText(scratch.path("empty"), "# program: x\n# result: failed\n");
  const struct {
    const char* name;
    std::string error;
  } cases[] = {
      {"bad", scratch.path("bad") + ":3: only 1 bytes where the length says 2"},
      {"empty", scratch.path("empty") + ": no packets in it"},
      {"missing", scratch.path("missing") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Trace t;
    std::string error;
    EXPECT_FALSE(sim::readTrace(scratch.path(c.name), &t, &error));
    EXPECT_EQ(error, c.error);
  }
}

// The packets show the layout being decoded: the command in byte 0, then the offset in bytes 1 to
// 3 with the high byte first, so 00 55 55 is 0x005555. The chip is in byte 5. Counts are read from
// byte 6 for the 64-byte commands, as 16 is here, and from byte 7 for flash-write-N, as 5 is;
// turbo is in byte 8.
TEST(TraceFile, DescribesEachCommand) {
  const struct {
    std::vector<unsigned char> packet;
    const char* text;
  } cases[] = {
      {{0}, "get-version"},
      {{1, 0x00, 0x55, 0x55, 0, 1}, "read chip 1 at 0x005555"},
      {{2, 0x1F, 0xFF, 0xFF, 0xAA, 0}, "write 0xAA to chip 0 at 0x1FFFFF"},
      {{4, 0, 0x20, 0, 0, 0, 128}, "read-64xN of 128 packets from chip 0 at 0x002000"},
      {{5, 0, 0, 0x20, 0, 1, 0, 0, 1}, "flash-write-32 to chip 1 at 0x000020, turbo 1"},
      {{6, 0, 0, 0, 0, 0, 0, 5, 0}, "flash-write-N of 5 bytes to chip 0 at 0x000000, turbo 0"},
      {{7, 0, 4, 0, 0, 0, 16, 0, 1},
       "flash-write-64xN of 16 packets to chip 0 at 0x000400, turbo 1"},
      {{9, 0, 0, 0, 2}, "blink-LED 2"},
      {{0x42}, "unknown command 0x42"},
  };
  for (const auto& c : cases) {
    // Zeroed at full size, since the cases give only the leading bytes and describeCommand() is
    // told the packet has PACKET_SIZE.
    unsigned char packet[PACKET_SIZE] = {};
    std::copy(c.packet.begin(), c.packet.end(), packet);
    EXPECT_EQ(sim::describeCommand(packet, PACKET_SIZE), c.text);
  }
  // An empty packet has no command byte, so length 0 must be answered without touching the null
  // pointer.
  EXPECT_EQ(sim::describeCommand(nullptr, 0), "an empty packet");
}

}  // namespace
