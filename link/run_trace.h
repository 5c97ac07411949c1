#pragma once
// The program's own record of a run: every packet that crosses the cable,
// as the exchange moves it, in a packet trace (link/packet_trace.h) that opens
// with what ran where and closes with how it ended. Recording never stops
// the run: a trace that cannot be written is one log line, and the run goes
// on without it.
#include <string>
#include <vector>

// Names a trace file for either program, as --trace does for vanterra-cli.
constexpr const char* TRACE_ENVIRONMENT = "VANTERRA_TRACE";

struct TraceStart {
  std::string path;
  std::string program;               // "vanterra-cli v1.2 build 1001"
  std::vector<std::string> command;  // the command line, the program's name first
  // The files the command reads or writes: a trace never takes their place.
  std::vector<std::string> files;
};

// Starts recording into start.path, with the header lines: program, system,
// USB library, date (UTC) and command line. Logs one line either way: where
// the trace goes, or why there is none.
bool startRunTrace(const TraceStart& start);
// "# result: RESULT" and the end of the file.
void endRunTrace(const std::string& result);

// The exchange's record: what went out and what came back, in packets of 64
// bytes, timed. A reply that ended early on a whole packet (`result` 0,
// fewer bytes than `asked`) ended on a zero-length packet, listed as well.
void traceSent(const unsigned char* bytes, int length);
void traceReceived(const unsigned char* bytes, int length, int asked, int result);
// A comment line, timed: a transfer's failure, an operation's start.
void traceNote(const std::string& text);
