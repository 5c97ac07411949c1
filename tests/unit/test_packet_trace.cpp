// The packet trace: its line format, the writer (plain and gzip, each batch
// readable once flushed), and the program's record of a run at the
// exchange: header, packets as they crossed, failures, result, and traces
// that cannot or must not be written.
#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <string>
#include <vector>

#include "link/packet_trace.h"
#include "link/packets.h"
#include "link/run_trace.h"
#include "link/transfers.h"
#include "sim/linker.h"
#include "support/emulated_cart_test.h"
#include "support/scratch_dir.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
  return lines;
}

std::string readText(const std::string& path) {
  const std::vector<unsigned char> bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// All a gzip file gives, read as a reader reads a trace cut short: up to
// where its bytes end.
std::string gunzip(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) return "<cannot open>";
  std::string text;
  char buf[4096];
  int n;
  while ((n = gzread(in, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  gzclose(in);
  return text;
}

TEST(PacketTrace, OneLineWithDirectionLengthAndHexBytes) {
  const unsigned char bytes[64] = {0x00, 0x01, 0xAB, 0xFF};
  EXPECT_EQ(traceLine(true, bytes, 3), "OUT  3 00 01 AB");
  EXPECT_EQ(traceLine(false, bytes, 0), "IN   0");
  const std::string full = traceLine(false, bytes, 64);
  EXPECT_EQ(full.size(), 6u + 64 * 3);
  EXPECT_EQ(full.substr(0, 18), "IN  64 00 01 AB FF");
}

const std::vector<std::string> kWritten = {
    "# program: test",
    "OUT  2 0A FF",
    "IN   1 11 @0.004211",
    "IN   0 @12.500000",
};

void writeSample(PacketTrace& trace) {
  const unsigned char out[] = {0x0A, 0xFF}, in[] = {0x11};
  trace.comment("program: test");
  trace.packet(true, out, 2);
  trace.packet(false, in, 1, 0.0042114);
  trace.packet(false, in, 0, 12.5);
}

// Plain or gzip by the name; each flushed batch is in the file whole before
// the trace ends (a crash keeps it), and the end adds nothing but gzip's trailer.
TEST(PacketTrace, WritesPlainOrGzipByNameAndEachFlushIsReadable) {
  ScratchDir dir;
  for (const std::string name : {"run.trace", "run.trace.gz"}) {
    SCOPED_TRACE(name);
    const bool gzip = isGzipTraceName(name);
    PacketTrace trace;
    std::string error;
    ASSERT_TRUE(trace.open(dir.path(name), &error)) << error;
    writeSample(trace);
    ASSERT_TRUE(trace.flush(&error)) << error;
    const auto read = [&] { return gzip ? gunzip(dir.path(name)) : readText(dir.path(name)); };
    EXPECT_EQ(linesOf(read()), kWritten) << "after the flush, before the end";
    trace.comment("result: exit 0");
    ASSERT_TRUE(trace.close(&error)) << error;
    std::vector<std::string> whole = kWritten;
    whole.push_back("# result: exit 0");
    EXPECT_EQ(linesOf(read()), whole);
    if (gzip) {
      const std::string bytes = readText(dir.path(name));
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(bytes.substr(0, 2), "\x1F\x8B") << "a gzip file, not zlib's own wrapper";
    }
  }
}

TEST(PacketTrace, ReplacesAnOlderFileAndRefusesAFolder) {
  ScratchDir dir;
  const std::string older = "an older trace, longer than the new one\n";
  writeFile(dir.path("old.trace"), std::vector<unsigned char>(older.begin(), older.end()));
  PacketTrace trace;
  std::string error;
  ASSERT_TRUE(trace.open(dir.path("old.trace"), &error)) << error;
  trace.comment("new");
  ASSERT_TRUE(trace.close(&error)) << error;
  EXPECT_EQ(readText(dir.path("old.trace")), "# new\n");
  EXPECT_FALSE(trace.open(dir.path(""), &error));
  EXPECT_FALSE(error.empty());
}

// The program's record of a run, on the in-process linker.
class RunTrace : public EmulatedCartTest {
 protected:
  void TearDown() override {
    endRunTrace("test over");
    EmulatedCartTest::TearDown();
  }
  TraceStart start(const std::string& name) {
    TraceStart s;
    s.path = path(name);
    s.program = "vanterra-cli v1.2 build 1001";
    s.command = {"vanterra-cli", "--trace", s.path, "peek", "it's 1\n"};
    return s;
  }
  std::vector<std::string> traceLines(const std::string& name) {
    return linesOf(readText(path(name)));
  }
};

TEST_F(RunTrace, OpensWithTheHeaderRecordsEachPacketTimedAndClosesWithTheResult) {
  ASSERT_TRUE(insert("official-4m"));
  ASSERT_TRUE(startRunTrace(start("run.trace")));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Recording every packet in the trace '" +
                                                   path("run.trace") + "'."}));
  read_byte(0x24, 0);
  endRunTrace("exit 0 (success)");

  const std::vector<std::string> lines = traceLines("run.trace");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "# program: vanterra-cli v1.2 build 1001");
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("# os: \\S+ .+"))) << lines[1];
  EXPECT_EQ(lines[2], "# libusb: 1.0.0.0 (in-process stand-in)");
  EXPECT_TRUE(
      std::regex_match(lines[3], std::regex("# date: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")))
      << lines[3];
  // Quoted so that a shell takes the words back; a line break can't end the line.
  EXPECT_EQ(lines[4],
            "# command: vanterra-cli --trace " + path("run.trace") + " peek $'it\\x27s 1\\x0A'");
  // The read command for chip offset 0x24 and its reply, each with the time.
  const std::string hex = "( [0-9A-F]{2})";
  EXPECT_TRUE(
      std::regex_match(lines[5], std::regex("OUT 64 01 00 00 24" + hex + "{60} @\\d+\\.\\d{6}")))
      << lines[5];
  EXPECT_TRUE(std::regex_match(lines[6], std::regex("IN  64 03" + hex + "{63} @\\d+\\.\\d{6}")))
      << lines[6];
  EXPECT_EQ(lines[7], "# result: exit 0 (success)");
}

// A reply that never comes is a comment line: the trace says what did not
// cross as well as what did.
TEST_F(RunTrace, AFailedTransferIsNoted) {
  ASSERT_TRUE(insert("official-4m"));
  ASSERT_TRUE(startRunTrace(start("run.trace")));
  linker().addFault({sim::FaultKind::Silence, OP_READ, 0, 1});
  read_byte(0x24, 0);
  endRunTrace("exit 1 (failed or cancelled)");
  const std::vector<std::string> lines = traceLines("run.trace");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[5].substr(0, 18), "OUT 64 01 00 00 24");
  EXPECT_TRUE(
      std::regex_match(lines[6], std::regex("# reply failed: LIBUSB_ERROR_TIMEOUT @[0-9.]+")))
      << lines[6];
}

// Never over a file of the command, and one that cannot be made or written
// is a log line: the run goes on with nothing recorded.
TEST_F(RunTrace, ATraceThatCannotOrMustNotBeWrittenIsOneLogLine) {
  ASSERT_TRUE(insert("official-4m"));
  const std::string rom = makeFile("game.ngp", {1, 2, 3});
  TraceStart refused = start("game.ngp");
  refused.path = scratch.path(".") + "/game.ngp";  // another name of the same file
  refused.files = {rom};
  EXPECT_FALSE(startRunTrace(refused));
  EXPECT_EQ(readText(rom), std::string("\x01\x02\x03", 3));

  TraceStart noFolder = start("run.trace");
  noFolder.path = path("missing/run.trace");
  EXPECT_FALSE(startRunTrace(noFolder));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "Trace not recorded: '" + refused.path + "' is a file of the command itself.",
                "Trace not recorded: couldn't create '" + noFolder.path +
                    "': No such file or directory."}));
  log.clear();
  EXPECT_EQ(read_byte(0x24, 0), cart().read(0, 0x24));
  EXPECT_TRUE(log.lines().empty());
}

// A disk that fills up: /dev/full takes the open and refuses every write.
TEST_F(RunTrace, AWriteThatFailsStopsTheTraceNotTheRun) {
  if (!fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  ASSERT_TRUE(insert("official-4m"));
  TraceStart full = start("run.trace");
  full.path = "/dev/full";
  EXPECT_FALSE(startRunTrace(full));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Trace stopped: couldn't write '/dev/full': No "
                                                   "space left on device. The run goes on "
                                                   "without it."}));
  log.clear();
  EXPECT_EQ(read_byte(0x24, 0), cart().read(0, 0x24));
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
