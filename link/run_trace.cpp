/*
 * Keeps one packet trace for the whole process. Starting it writes the header lines, each transfer
 * or note then adds its lines and flushes them, and ending it writes the result and closes the
 * file. Whether the trace is open is the state that steers everything: the recording calls do
 * nothing while it is closed, so callers need not ask. A failed write closes it, which silences
 * the calls that follow.
 */
#include "link/run_trace.h"

#include <libusb.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "link/log.h"
#include "link/packet_trace.h"
#include "link/packets.h"
#include "link/usb_link.h"
#include "platform/system.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

PacketTrace g_trace;
std::string g_path;
Clock::time_point g_start;

// Two names of one file: the same text, the same place once made absolute,
// or one file reached by both.
bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  const fs::path pa = fs::u8path(a), pb = fs::u8path(b);
  if (fs::equivalent(pa, pb, error)) return true;
  // A file not yet created cannot be matched by equivalent, so the paths are compared as text:
  // from /tmp, "a/../x" and "/tmp/x" are the same.
  const fs::path absA = fs::absolute(pa, error).lexically_normal();
  // The last test covers the absolute() call for b, which the comparison has just made.
  return !error && absA == fs::absolute(pb, error).lexically_normal() && !error;
}

// An argument as a POSIX shell takes it back: bare when plain, else quoted;
// a control character (a line break would end the comment line) as $'\xHH'.
std::string shellWord(const std::string& arg) {
  const char* plain = "+-./:=@_,%";
  // An empty argument must be quoted, or it would vanish from the command line.
  bool bare = !arg.empty(), control = false;
  for (unsigned char c : arg) {
    if (c < 0x20 || c == 0x7F) control = true;
    // Bytes from 0x80 up count as plain, so a UTF-8 name without spaces stays bare.
    if (!std::isalnum(c) && c < 0x80 && !std::strchr(plain, c)) bare = false;
  }
  if (bare) return arg;
  std::string word = control ? "$'" : "'";
  for (unsigned char c : arg) {
    char hex[8];
    // Inside $'...' a backslash or a quote has to be escaped as well. The two digits are the most
    // the shell reads, so a digit that follows stays text.
    if (control && (c < 0x20 || c == 0x7F || c == '\\' || c == '\'')) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      word += hex;
    } else if (!control && c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += static_cast<char>(c);
    }
  }
  return word + "'";
}

std::string commandText(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& arg : command) text += (text.empty() ? "" : " ") + shellWord(arg);
  return text;
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  return text;
}

// Uses the steady clock, so setting the system's time during a run does not disturb the stamps.
double secondsSinceStart() { return std::chrono::duration<double>(Clock::now() - g_start).count(); }

// Lines are written a transfer at a time: a transfer's packets all arrive
// at its end, so no line waits for a later one.
void flushLines() {
  std::string error;
  if (g_trace.flush(&error)) return;
  // Closed without an error string, so the message below gives the reason of the first failure.
  g_trace.close();
  printWindow("Trace stopped: couldn't write '%s': %s. The run goes on without it.", g_path.c_str(),
              error.c_str());
}

// The time is taken once, so all packets of a transfer carry the same stamp. A transfer of 130
// bytes becomes lines of 64, 64 and 2.
void tracePackets(bool toLinker, const unsigned char* bytes, int length) {
  const double at = secondsSinceStart();
  for (int offset = 0; offset < length; offset += PACKET_SIZE) {
    const int size = length - offset < PACKET_SIZE ? length - offset : PACKET_SIZE;
    g_trace.packet(toLinker, bytes + offset, size, at);
  }
}

}  // namespace

bool startRunTrace(const TraceStart& start) {
  endRunTrace("another trace began");
  for (const std::string& file : start.files) {
    // This must come before open(), which would replace a regular file the command is about to
    // use.
    if (file.empty() || !sameFile(start.path, file)) continue;
    printWindow("Trace not recorded: '%s' is a file of the command itself.", start.path.c_str());
    return false;
  }
  std::string error;
  if (!g_trace.open(start.path, &error)) {
    printWindow("Trace not recorded: couldn't create '%s': %s.", start.path.c_str(), error.c_str());
    return false;
  }
  g_path = start.path;
  g_start = Clock::now();
  g_trace.comment("program: " + start.program);
  g_trace.comment("os: " + systemDescription());
  g_trace.comment("libusb: " + usbLibraryVersion());
  g_trace.comment("date: " + utcNow());
  g_trace.comment("command: " + commandText(start.command));
  // Written at once, so even a run cut short has its header; a failure here closes the trace,
  // hence the tests of isOpen() below.
  flushLines();
  if (g_trace.isOpen()) printWindow("Recording every packet in the trace '%s'.", g_path.c_str());
  return g_trace.isOpen();
}

void endRunTrace(const std::string& result) {
  if (!g_trace.isOpen()) return;
  g_trace.comment("result: " + result);
  std::string error;
  if (!g_trace.close(&error)) {
    printWindow("Trace stopped: couldn't write '%s': %s.", g_path.c_str(), error.c_str());
  }
}

void traceSent(const unsigned char* bytes, int length) {
  if (!g_trace.isOpen() || length <= 0) return;
  tracePackets(true, bytes, length);
  flushLines();
}

void traceReceived(const unsigned char* bytes, int length, int asked, int result) {
  if (!g_trace.isOpen()) return;
  tracePackets(false, bytes, length);
  // With 256 asked, 128 received ended on an empty packet, which gets its own line; 100 received
  // ended on the short packet of 36, already listed.
  if (result == 0 && length < asked && length % PACKET_SIZE == 0) {
    g_trace.packet(false, bytes, 0, secondsSinceStart());
  }
  // A failed transfer without data has added no line, so there is nothing to flush.
  if (length > 0 || result == 0) flushLines();
}

void traceNote(const std::string& text) {
  if (!g_trace.isOpen()) return;
  char at[32];
  std::snprintf(at, sizeof at, " @%.6f", secondsSinceStart());
  g_trace.comment(text + at);
  flushLines();
}
