/*
 * Plays the commands of a recorded trace into the emulated linker and compares its answers with
 * the recorded replies, packet by packet. runTraceCheck builds the linker, reads the trace and
 * prints the report; checkTrace hands both to a Checker, which walks the packets in recorded
 * order. FlashModes follows the chips' command cycles meanwhile, and roleOf uses its mode to tell
 * what a differing byte means. The mode affects only the name of a difference, not whether one is
 * found.
 */
#include "sim/trace_check.h"

#include <cstdio>
#include <cstring>

#include "link/packet_trace.h"
#include "sim/linker_setup.h"

namespace sim {
namespace {

// By weight: when several bytes of a reply differ, the first of these
// that does names the difference.
enum class Kind {
  StatusByte,
  Version,
  Identification,
  Protection,
  FlashStatus,
  Processed,
  Data,
  Unused,
  Length,
  Missing,
  Extra,
  Count
};
// Indexed by Kind, so both lists must keep the same order; Count, which sizes the tally, has no
// name here.
const char* const kKindNames[] = {
    "status byte",
    "firmware version",
    "identification code",
    "block protection",
    "flash status",
    "processed count",
    "data",
    "bytes the program does not read",
    "reply length",
    "no reply",
    "extra reply",
};

// What a chip answers a read with, as the trace's own command cycles left
// it: the array, its codes (autoselect), or its status while it programs or
// erases.
enum class ChipMode { Array, Autoselect, Busy };

// Follows each chip's mode from the command packets alone. Busy has no end of its own here: it
// lasts until a reset, an autoselect command or a linker flash write on that chip.
class FlashModes {
 public:
  void observe(const TracePacket& p) {
    // Only a packet with part 0 is read as a command, so that flash data is not mistaken for an
    // opcode.
    if (!p.toLinker || p.part != 0 || p.len == 0) return;
    const unsigned char op = p.bytes[0];
    if (op == OP_FLASH_WRITE_32 || op == OP_FLASH_WRITE_N || op == OP_FLASH_WRITE64XN) {
      mode_[chipOf(p)] = ChipMode::Array;  // the linker's own cycles, done at its reply
    }
    if (op == OP_WRITE) write(chipOf(p), p.bytes[4]);
  }
  ChipMode of(const TracePacket& command) const { return mode_[chipOf(command)]; }

 private:
  static int chipOf(const TracePacket& p) { return p.bytes[5] & 1; }
  void write(int chip, unsigned char data) {
    // Tested first, because the byte after 0xA0 is data whatever its value: programming 0xF0 must
    // not count as a reset.
    if (programNext_[chip]) {  // the byte to program: the chip is busy with it
      programNext_[chip] = false;
      mode_[chip] = ChipMode::Busy;
      return;
    }
    if (data == 0xF0 || (data == 0x00 && mode_[chip] == ChipMode::Autoselect)) {
      mode_[chip] = ChipMode::Array;  // reset, or the end of unlock bypass
      eraseSetup_[chip] = false;
    } else if (data == 0x90) {
      mode_[chip] = ChipMode::Autoselect;
    } else if (data == 0xA0) {
      programNext_[chip] = true;
    } else if (data == 0x80) {
      // The unlock writes 0xAA and 0x55 match no branch, so the setup still stands when 0x10 or
      // 0x30 follows them.
      eraseSetup_[chip] = true;
    } else if ((data == 0x10 || data == 0x30) && eraseSetup_[chip]) {
      eraseSetup_[chip] = false;
      mode_[chip] = ChipMode::Busy;
    }
  }

  ChipMode mode_[2] = {ChipMode::Array, ChipMode::Array};
  bool programNext_[2] = {false, false};
  bool eraseSetup_[2] = {false, false};
};

unsigned int offsetOf(const TracePacket& p) {
  return (static_cast<unsigned int>(p.bytes[1]) << 16) |
         (static_cast<unsigned int>(p.bytes[2]) << 8) | p.bytes[3];
}

// What the program reads in byte `i` of a reply to `command` (null: no
// command came before it).
Kind roleOf(const TracePacket* command, ChipMode mode, int i) {
  if (!command || command->len == 0) return Kind::Data;
  switch (command->bytes[0]) {
    case OP_READ64XN: return Kind::Data;
    case OP_GETVERSION: return i == 0 ? Kind::StatusByte : i <= 2 ? Kind::Version : Kind::Unused;
    case OP_READ:
      if (i == 0) return Kind::StatusByte;
      if (i != 4) return Kind::Unused;
      if (mode == ChipMode::Busy) return Kind::FlashStatus;
      if (mode == ChipMode::Array) return Kind::Data;
      // Codes at 0, 1 and 3; a block's protection at its base + 2.
      return (offsetOf(*command) & 0xFF) == 2 ? Kind::Protection : Kind::Identification;
    case OP_FLASH_WRITE64XN:
      return i == 0 ? Kind::StatusByte : i == 6 ? Kind::Processed : Kind::Unused;
    default: return i == 0 ? Kind::StatusByte : Kind::Unused;
  }
}

std::string hex(unsigned char b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

// "IN  64 11 00 00 ..." cut short.
std::string shortLine(const TracePacket& p) {
  const std::string line = traceLine(p.toLinker, p.bytes, p.len);
  return line.size() > 40 ? line.substr(0, 30) + " ..." : line;
}

class Checker {
 public:
  Checker(const Trace& trace, Linker& linker) : trace_(trace), linker_(linker) {}

  bool run(std::string* report) {
    report_ = report;
    for (const TracePacket& p : trace_.packets) {
      if (p.toLinker) {
        // What is still queued here was not read before this packet in the trace. It has to go
        // first, or it would be taken for the answer to this command. lastRequest_ still names the
        // earlier packet, so the extra reply is reported under that one.
        drainExtra();
        modes_.observe(p);
        lastRequest_ = p.request;
        linker_.hostOut(p.bytes, p.len);
      } else {
        compare(p);
      }
    }
    drainExtra();
    summarize();
    return differing_ == 0 && counts_[static_cast<int>(Kind::Extra)] == 0;
  }

 private:
  const TracePacket* command(long request) const {
    // Requests are packet numbers counted from 1, so packet 11 is element 10; 0 means none.
    return request > 0 ? &trace_.packets[request - 1] : nullptr;
  }

  // "reply 1 to packet 11 (read chip 0 at 0x000001)"
  std::string where(const std::string& head, long request) const {
    const TracePacket* c = command(request);
    if (!c) return head + " no request";
    return head + " packet " + std::to_string(request) + " (" + describeCommand(c->bytes, c->len) +
           ")";
  }

  void compare(const TracePacket& recorded) {
    ++replies_;
    TracePacket got;
    // An empty reply also has length 0, so it takes Waiting as well to tell that nothing came.
    if (linker_.hostIn(got.bytes, PACKET_SIZE, &got.len) == BulkDevice::In::Waiting &&
        got.len == 0) {
      note(Kind::Missing, recorded, "the emulator sent nothing");
      return;
    }
    // Bytes are compared only between replies of equal length, which also keeps the loop below
    // inside both.
    if (got.len != recorded.len) {
      note(Kind::Length, recorded,
           "trace " + std::to_string(recorded.len) + " bytes, emulator " + std::to_string(got.len));
      return;
    }
    const TracePacket* c = command(recorded.request);
    const ChipMode mode = c ? modes_.of(*c) : ChipMode::Array;
    // Count is lighter than every role, so the first differing byte replaces it. A weightier role
    // found later restarts first and count: in an OP_READ reply from the array that differs at
    // bytes 1 and 4, byte 1 sets Unused, then byte 4 replaces it with Data, first 4 and count 1.
    Kind kind = Kind::Count;
    int first = -1, count = 0;
    for (int i = 0; i < got.len; ++i) {
      if (recorded.bytes[i] == got.bytes[i]) continue;
      const Kind role = roleOf(c, mode, i);
      if (role < kind) {
        kind = role;
        first = i;
        count = 0;
      }
      if (role == kind) ++count;
    }
    if (kind == Kind::Count) return;
    note(kind, recorded, detail(kind, c, recorded, got, first, count));
  }

  std::string detail(Kind kind, const TracePacket* c, const TracePacket& recorded,
                     const TracePacket& got, int first, int count) const {
    const unsigned char want = recorded.bytes[first], have = got.bytes[first];
    if (kind == Kind::Version) {
      char text[64];
      std::snprintf(text, sizeof text, "trace v%d.%02d, emulator v%d.%02d", recorded.bytes[1],
                    recorded.bytes[2], got.bytes[1], got.bytes[2]);
      return text;
    }
    if (kind == Kind::Processed) {
      return "trace " + std::to_string(want) + ", emulator " + std::to_string(have);
    }
    const std::string values = "trace " + hex(want) + ", emulator " + hex(have);
    if (kind != Kind::Data && kind != Kind::Unused) return values;
    if (kind == Kind::Data && c && c->bytes[0] == OP_READ64XN) {
      char at[32];
      // Byte 5 of part 2 of a read from 0x010000 lies at 0x010000 + 128 + 5 = 0x010085.
      std::snprintf(at, sizeof at, "chip offset 0x%06X",
                    offsetOf(*c) + static_cast<unsigned int>(recorded.part * PACKET_SIZE + first));
      return std::to_string(count) + " of " + std::to_string(recorded.len) +
             " bytes differ, the first at " + at + ": " + values;
    }
    if (count == 1 && kind == Kind::Data) return values;
    return std::to_string(count) + " differ, the first at byte " + std::to_string(first) + ": " +
           values;
  }

  // Replies the emulator gave that the trace does not have.
  void drainExtra() {
    // With room for one packet, each hostIn takes one reply off the queue, which brings the loop
    // to its end. Only replies due now are counted, so one still held back is not drained.
    while (linker_.pendingReplies() > 0) {
      TracePacket got;
      got.toLinker = false;
      linker_.hostIn(got.bytes, PACKET_SIZE, &got.len);
      // Counted without touching differing_, which stays a number of recorded replies; summarize
      // subtracts it from replies_ to get the matches.
      count(Kind::Extra,
            where("after", lastRequest_) + ": extra reply: the emulator sent " + shortLine(got));
    }
  }

  void note(Kind kind, const TracePacket& recorded, const std::string& what) {
    ++differing_;
    // The packet number comes from the address, so recorded must be an element of trace_.packets
    // and not a copy: element 10 is packet 11.
    const std::string head =
        "packet " + std::to_string(&recorded - trace_.packets.data() + 1) + ", " +
        where("reply " + std::to_string(recorded.part + 1) + " to", recorded.request);
    count(kind, head + ": " + kKindNames[static_cast<int>(kind)] + ": " + what);
  }

  void count(Kind kind, const std::string& line) {
    ++counts_[static_cast<int>(kind)];
    // listed_ goes on counting past the limit, and summarize takes the surplus as the number not
    // shown.
    if (listed_++ < kListedDifferences) *report_ += line + "\n";
  }

  void summarize() {
    if (listed_ > kListedDifferences) {
      *report_ += "(and " + std::to_string(listed_ - kListedDifferences) + " more)\n";
    }
    const int extra = counts_[static_cast<int>(Kind::Extra)];
    if (differing_ == 0 && extra == 0) {
      *report_ += "All " + std::to_string(replies_) + " replies match.\n";
      return;
    }
    *report_ += std::to_string(replies_) +
                " replies in the trace: " + std::to_string(replies_ - differing_) + " match, " +
                std::to_string(differing_) + " differ";
    if (extra > 0) {
      *report_ += "; the emulator sent " + std::to_string(extra) + " the trace does not have";
    }
    *report_ += ".\nDifferences by kind:\n";
    for (int k = 0; k < static_cast<int>(Kind::Count); ++k) {
      if (counts_[k] > 0) {
        *report_ += "  " + std::string(kKindNames[k]) + ": " + std::to_string(counts_[k]) + "\n";
      }
    }
  }

  const Trace& trace_;
  Linker& linker_;
  FlashModes modes_;
  std::string* report_ = nullptr;
  long lastRequest_ = 0;
  int replies_ = 0, differing_ = 0, listed_ = 0;
  int counts_[static_cast<int>(Kind::Count)] = {};
};

}  // namespace

// Appends to *report rather than replacing it. The linker carries out the recorded commands on its
// cartridge bus, so a second check with the same linker would start from what the first one wrote.
bool checkTrace(const Trace& trace, Linker& linker, std::string* report) {
  Checker checker(trace, linker);
  return checker.run(report);
}

int runTraceCheck(const LauncherOptions& options, const std::string& program) {
  LinkerSetup setup(program);
  std::string error;
  int status = 0;
  Trace trace;
  if (!setup.build(options, &error, &status)) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return status;
  }
  if (!readTrace(options.checkTracePath, &trace, &error)) {
    std::fprintf(stderr, "%s: cannot check %s\n", program.c_str(), error.c_str());
    return kExitFailure;
  }
  std::string report = "Checking " + options.checkTracePath + " against the emulated cartridge " +
                       options.cart +
                       (options.romPath.empty() ? "" : " holding " + options.romPath) + "\n";
  if (!trace.program.empty()) report += "# program: " + trace.program + "\n";
  if (!trace.command.empty()) report += "# command: " + trace.command + "\n";
  if (trace.cutOff) {
    report += "The trace was cut off after packet " + std::to_string(trace.packets.size()) +
              ": the recording stopped there.\n";
  }
  const bool matched = checkTrace(trace, *setup.linker(), &report);
  std::fputs(report.c_str(), stdout);
  // Comes after the check, so that a requested dump holds what the trace's commands wrote. A
  // mismatch gives kExitFailure, and so does a dump that cannot be written after a match.
  status = setup.finish(matched ? 0 : kExitFailure, &error);
  if (!error.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
  return status;
}

}  // namespace sim
