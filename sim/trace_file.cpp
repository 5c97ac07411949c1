/*
 * Turns a recorded trace into a vector of packets, each tagged with the command it belongs to.
 * readTrace pulls lines through zlib, drops blank and comment lines, hands the rest to
 * parseTraceLine and lets a RequestTracker place the result. The tracker carries state from one
 * packet to the next, so packets must reach it once each and in file order. describeCommand stands
 * apart: it words a command packet for reports.
 */
#include "sim/trace_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace sim {
namespace {

// Takes exactly two digits of either case and writes *out only on success: "7f" gives 7, then 7 *
// 16 + 15 = 127.
bool hexByte(const std::string& token, unsigned char* out) {
  if (token.size() != 2) return false;
  unsigned int value = 0;
  for (char c : token) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<unsigned int>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<unsigned int>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<unsigned int>(c - 'a' + 10);
    } else {
      return false;
    }
  }
  *out = static_cast<unsigned char>(value);
  return true;
}

// The size test matters: for a bare "@" strtod would stop at once on the terminator, and the token
// would pass as a time.
bool timeToken(const std::string& token) {
  if (token.size() < 2 || token[0] != '@') return false;
  char* end = nullptr;
  std::strtod(token.c_str() + 1, &end);
  return *end == '\0';
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// "# key: value" gives value when the line names key.
bool commentValue(const std::string& line, const char* key, std::string* value) {
  const std::string head = std::string("# ") + key + ":";
  if (line.compare(0, head.size(), head) != 0) return false;
  const std::size_t start = line.find_first_not_of(' ', head.size());
  *value = start == std::string::npos ? "" : line.substr(start);
  return true;
}

// The command a packet belongs to, and its place in it.
class RequestTracker {
 public:
  // `number` is the packet's own number, from 1. If packet 5 is a flash-write-64xN with 2 in byte
  // 6, the next two outgoing packets get request 5 with parts 1 and 2, and the third starts a new
  // request. Replies in between do not use up dataLeft_.
  void place(TracePacket& p, long number) {
    if (p.toLinker && dataLeft_ > 0) {
      --dataLeft_;
      p.request = request_;
      p.part = ++parts_;
      return;
    }
    if (p.toLinker) {
      request_ = number;
      parts_ = 0;
      replies_ = 0;
      // A command too short to hold byte 6 announces no data packets.
      dataLeft_ = p.len > 6 && p.bytes[0] == OP_FLASH_WRITE64XN ? p.bytes[6] : 0;
      p.request = number;
      p.part = 0;
      return;
    }
    p.request = request_;
    p.part = replies_++;
  }

 private:
  long request_ = 0;
  int parts_ = 0;
  int replies_ = 0;
  int dataLeft_ = 0;
};

// One line of the file without its line break (and a CR before it, from a
// trace that went through a Windows editor); false at the end. *complete:
// the line had its break.
bool nextLine(gzFile file, std::string* line, bool* complete) {
  line->clear();
  char chunk[512];
  // gzgets stores at most 511 characters a call, so a longer line is gathered over several turns;
  // only a chunk ending in the break completes it.
  while (gzgets(file, chunk, sizeof chunk)) {
    *line += chunk;
    if (!line->empty() && line->back() == '\n') {
      line->pop_back();
      if (!line->empty() && line->back() == '\r') line->pop_back();
      *complete = true;
      return true;
    }
  }
  *complete = false;
  // Text without a break still counts as a line. An empty one means the end of the file or a read
  // error, which readTrace tells apart with gzerror.
  return !line->empty();
}

}  // namespace

// packet->line is an input: the caller sets it first and it survives the parse. *packet is changed
// only on success.
bool parseTraceLine(const std::string& line, TracePacket* packet, std::string* error) {
  std::istringstream in(line);
  std::string direction, length, token;
  in >> direction >> length;
  if (direction != "OUT" && direction != "IN") {
    *error = "not a packet line (OUT or IN, the length, the bytes in hex)";
    return false;
  }
  char* end = nullptr;
  // For a missing length strtol also ends on the terminator, so the test for an empty string below
  // is what rejects a lone "OUT".
  const long len = std::strtol(length.c_str(), &end, 10);
  if (length.empty() || *end != '\0' || len < 0 || len > PACKET_SIZE) {
    *error = "bad length '" + length + "' (0 to 64)";
    return false;
  }
  TracePacket p;
  p.toLinker = direction == "OUT";
  p.len = static_cast<int>(len);
  int count = 0;
  while (in >> token) {
    // A time is accepted only after the last byte and as the last token. If another token follows,
    // it has replaced the time in `token` and is reported below as one byte too many.
    if (count == p.len && timeToken(token) && !(in >> token)) break;
    // The count is tested before hexByte gets its target, so nothing is written past p.len, which
    // is at most PACKET_SIZE.
    if (count == p.len || !hexByte(token, &p.bytes[count])) {
      *error = count == p.len ? "more bytes than the length " + length + " says"
                              : "bad byte '" + token + "'";
      return false;
    }
    ++count;
  }
  if (count < p.len) {
    *error = "only " + std::to_string(count) + " bytes where the length says " + length;
    return false;
  }
  p.line = packet->line;
  *packet = p;
  return true;
}

bool readTrace(const std::string& path, Trace* trace, std::string* error) {
  // gzopen can fail without setting errno; clearing it keeps an older error out of the message.
  errno = 0;
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) {
    *error = path + ": " + (errno ? std::strerror(errno) : "cannot open");
    return false;
  }
  *trace = Trace{};
  RequestTracker requests;
  std::string line;
  bool complete = false;
  bool ok = true;
  for (long number = 1; ok && nextLine(file, &line, &complete); ++number) {
    // commentValue has to come before the '#' test, which would skip the line without taking its
    // value. If a key is repeated, the last value stays.
    if (blank(line) || commentValue(line, "program", &trace->program) ||
        commentValue(line, "command", &trace->command) || line[0] == '#') {
      continue;
    }
    TracePacket packet;
    packet.line = number;
    std::string why;
    if (!parseTraceLine(line, &packet, &why)) {
      // A last line without its break was being written when the recording
      // stopped.
      if (!complete) {
        trace->cutOff = true;
        break;
      }
      *error = path + ":" + std::to_string(number) + ": " + why;
      ok = false;
      break;
    }
    // Requests are numbered by packet, not by file line, so that packets[request - 1] finds the
    // command.
    requests.place(packet, static_cast<long>(trace->packets.size()) + 1);
    trace->packets.push_back(packet);
  }
  int code = Z_OK;
  // Must be asked before gzclose, which frees the state the message belongs to.
  const char* message = gzerror(file, &code);
  if (ok && code == Z_BUF_ERROR) {  // the gzip stream ends before its trailer
    trace->cutOff = true;
  } else if (ok && code != Z_OK && code != Z_STREAM_END) {
    *error = path + ": " + (code == Z_ERRNO ? std::strerror(errno) : message);
    ok = false;
  }
  gzclose(file);
  if (ok && trace->packets.empty()) {
    *error = path + ": no packets in it";
    ok = false;
  }
  return ok;
}

// `len` is tested only for an empty packet, so `p` must point to at least nine readable bytes.
// TracePacket::bytes meets this, and the bytes a short packet lacks read as zero there.
std::string describeCommand(const unsigned char* p, int len) {
  if (len <= 0) return "an empty packet";
  char text[96];
  const unsigned int offset =
      (static_cast<unsigned int>(p[1]) << 16) | (static_cast<unsigned int>(p[2]) << 8) | p[3];
  switch (p[0]) {
    case OP_GETVERSION: return "get-version";
    case OP_READ: std::snprintf(text, sizeof text, "read chip %u at 0x%06X", p[5], offset); break;
    case OP_WRITE:
      std::snprintf(text, sizeof text, "write 0x%02X to chip %u at 0x%06X", p[4], p[5], offset);
      break;
    case OP_READ64XN:
      std::snprintf(text, sizeof text, "read-64xN of %u packets from chip %u at 0x%06X", p[6], p[5],
                    offset);
      break;
    case OP_FLASH_WRITE_32:
      std::snprintf(text, sizeof text, "flash-write-32 to chip %u at 0x%06X, turbo %u", p[5],
                    offset, p[8]);
      break;
    case OP_FLASH_WRITE_N:
      std::snprintf(text, sizeof text, "flash-write-N of %u bytes to chip %u at 0x%06X, turbo %u",
                    p[7], p[5], offset, p[8]);
      break;
    case OP_FLASH_WRITE64XN:
      std::snprintf(text, sizeof text,
                    "flash-write-64xN of %u packets to chip %u at 0x%06X, turbo %u", p[6], p[5],
                    offset, p[8]);
      break;
    case OP_BLINK_LED: std::snprintf(text, sizeof text, "blink-LED %u", p[4]); break;
    default: std::snprintf(text, sizeof text, "unknown command 0x%02X", p[0]); break;
  }
  return text;
}

}  // namespace sim
