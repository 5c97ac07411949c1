/*
 * Plays the linker's part from a trace: hostOut cuts the program's transfers into packets and
 * compares them, hostIn fills its reads with recorded replies. Both move the one index next_, so
 * sends and reads must interleave as the trace has them. The first mismatch goes through diverge,
 * which sets diverged_; from then on sends are accepted unchecked and reads only wait. verdict
 * words the outcome from the same two fields.
 */
#include "sim/trace_replay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "link/packet_trace.h"

namespace sim {
namespace {

// Differing bytes listed one by one; the marker line shows them all.
constexpr int kListedBytes = 16;
// Where the bytes start in a trace line: "OUT 64" and a space.
constexpr std::size_t kBytesColumn = 7;

std::string lineOf(const TracePacket& p) { return traceLine(p.toLinker, p.bytes, p.len); }

std::string hexByte(unsigned char b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// The marker line under two packets' lines and the list of the bytes that
// differ, "4: AA/A0" (the trace's, then the program's).
std::vector<std::string> byteDifferences(const TracePacket& recorded, const TracePacket& sent) {
  std::vector<std::string> lines;
  if (recorded.len != sent.len) {
    lines.push_back("  length:  " + std::to_string(recorded.len) + " in the trace, " +
                    std::to_string(sent.len) + " from the program");
  }
  // Each byte takes three columns, so the marks for byte 4 start at column 7 + 4 * 3 = 19 of the
  // trace line.
  std::string marks(kBytesColumn, ' ');
  std::string list;
  int listed = 0, differing = 0;
  // Only the length both packets share is compared; bytes beyond it show up in the length line
  // alone.
  for (int i = 0; i < std::min(recorded.len, sent.len); ++i) {
    const bool differs = recorded.bytes[i] != sent.bytes[i];
    marks += differs ? "^^ " : "   ";
    if (!differs) continue;
    ++differing;
    // `listed` goes on counting past the limit, which the "more" figure relies on: 20 differing
    // bytes give 16 entries and "and 4 more".
    if (listed++ < kListedBytes) {
      list += (list.empty() ? "" : ", ") + std::to_string(i) + ": " + hexByte(recorded.bytes[i]) +
              "/" + hexByte(sent.bytes[i]);
    }
  }
  if (differing == 0) return lines;
  while (!marks.empty() && marks.back() == ' ') marks.pop_back();
  // Put in front of any length line so that it sits right under the program's packet; the indent
  // is as wide as "  program: ".
  lines.insert(lines.begin(), "           " + marks);
  if (listed > kListedBytes) list += ", and " + std::to_string(listed - kListedBytes) + " more";
  lines.push_back("  bytes that differ (trace/program): " + list);
  return lines;
}

}  // namespace

TraceReplay::TraceReplay(Trace trace, std::function<void(const std::string&)> say)
    : trace_(std::move(trace)), say_(std::move(say)) {}

const TracePacket* TraceReplay::upcoming() const {
  return next_ < trace_.packets.size() ? &trace_.packets[next_] : nullptr;
}

// The loop runs at least once, so a transfer of no bytes counts as one empty packet. 130 bytes are
// checked as 64, 64 and 2; after a mismatch the rest of the transfer is skipped.
bool TraceReplay::hostOut(const unsigned char* data, int len) {
  int offset = 0;
  do {
    const int size = std::min(len - offset, PACKET_SIZE);
    if (!diverged_) takePacket(data + offset, size);
    offset += size;
  } while (offset < len);
  return true;  // a silent linker still takes what it is sent
}

// next_ moves only on a match, so after a mismatch it still points at the packet that was
// expected, as verdict needs.
void TraceReplay::takePacket(const unsigned char* data, int len) {
  TracePacket sent;
  sent.toLinker = true;
  sent.len = len;
  if (len > 0) std::memcpy(sent.bytes, data, static_cast<std::size_t>(len));
  const TracePacket* recorded = upcoming();
  const std::string number = "packet " + std::to_string(next_ + 1);
  if (!recorded) {
    diverge(number + ": the program sent a packet past the trace's end (" +
                std::to_string(trace_.packets.size()) + " packets)",
            nullptr, &sent);
  } else if (!recorded->toLinker) {
    diverge(number + ": the program sent a packet where the trace has the linker's reply", recorded,
            &sent);
  } else if (recorded->len != len ||
             (len > 0 && std::memcmp(recorded->bytes, data, static_cast<std::size_t>(len)) != 0)) {
    diverge(number + " differs from the trace", recorded, &sent);
  } else {
    ++next_;
  }
}

// With room for 128 bytes, replies of 64 and 10 end the read at 74, and two of 64 end it by
// filling it. If the replies run out after a full packet with room left, the result is Waiting,
// with the copied packets used up and *len counting their bytes.
BulkDevice::In TraceReplay::hostIn(unsigned char* data, int capacity, int* len) {
  *len = 0;
  if (diverged_) return In::Waiting;
  for (const TracePacket* r = upcoming(); r && !r->toLinker; r = upcoming()) {
    // A reply that does not fit is neither copied nor passed over; replies copied earlier in this
    // call stay consumed.
    if (r->len > capacity - *len) {
      diverge("packet " + std::to_string(next_ + 1) +
                  ": the program read the trace's reply into a transfer with room for " +
                  std::to_string(capacity - *len) + " bytes",
              r, nullptr);
      return In::Overflow;
    }
    if (r->len > 0) std::memcpy(data + *len, r->bytes, static_cast<std::size_t>(r->len));
    *len += r->len;
    ++next_;
    if (r->len < PACKET_SIZE || *len == capacity) return In::Done;
  }
  return In::Waiting;
}

// Counts replies up to the next outgoing packet, not all that remain in the trace.
int TraceReplay::pendingReplies() const {
  if (diverged_) return 0;
  int count = 0;
  for (std::size_t i = next_; i < trace_.packets.size() && !trace_.packets[i].toLinker; ++i) {
    ++count;
  }
  return count;
}

void TraceReplay::diverge(const std::string& what, const TracePacket* recorded,
                          const TracePacket* sent) {
  diverged_ = true;
  say_("replay: " + what);
  if (recorded) {
    std::string context = "  (trace line " + std::to_string(recorded->line);
    // Request 0 marks a reply that came before any command, so there is no command to describe;
    // others count from 1, hence the index less one.
    if (recorded->request > 0) {
      const TracePacket& command = trace_.packets[recorded->request - 1];
      context += ", part of request packet " + std::to_string(recorded->request) + ": " +
                 describeCommand(command.bytes, command.len);
    }
    say_(context + ")");
    say_("  trace:   " + lineOf(*recorded));
  }
  if (sent) say_("  program: " + lineOf(*sent));
  // Bytes are compared only between two outgoing packets; set against a recorded reply, the list
  // would mean nothing.
  if (recorded && sent && recorded->toLinker) {
    for (const std::string& line : byteDifferences(*recorded, *sent)) say_(line);
  }
  say_("replay: no answer to the program from here on");
}

// next_ is also the number of packets matched: at 4 of 10, a divergence is reported at packet 5,
// an early stop after packet 4.
std::string TraceReplay::verdict() const {
  const std::size_t total = trace_.packets.size();
  if (diverged_) {
    return "replay: the program left the trace at packet " + std::to_string(next_ + 1) + " of " +
           std::to_string(total);
  }
  if (next_ < total) {
    return "replay: the program stopped after packet " + std::to_string(next_) + " of " +
           std::to_string(total) + "; the trace goes on with " + lineOf(trace_.packets[next_]);
  }
  return "replay: the program followed the trace to its end (" + std::to_string(total) +
         " packets)";
}

}  // namespace sim
