#pragma once
// A packet trace read back: the lines the launcher and the program write
// ("OUT 64 00 0D ...", "IN  63 03 ..."), each perhaps ending in the time
// since the trace began ("@0.004211"), which is read past; '#' lines are
// comments. Plain text or gzip. The one reader of traces: the replay and the
// check both take their packets from here.
#include <string>
#include <vector>

#include "link/packets.h"

namespace sim {

struct TracePacket {
  bool toLinker = false;
  int len = 0;
  unsigned char bytes[PACKET_SIZE] = {};
  long line = 0;  // in the file, for messages
  // The packet number (from 1) of the command this packet is part of or
  // answers: itself for a command, the flash-write-64xN command for its data
  // packets, the latest command for a reply; 0 before any command.
  long request = 0;
  // Its place within that request: 0 for the command, data packets from 1;
  // replies from 0 in the order they came.
  int part = 0;
};

struct Trace {
  std::vector<TracePacket> packets;  // packet number n is packets[n - 1]
  std::string program;               // from "# program: ...", if there
  std::string command;               // from "# command: ..."
  // The file stops inside its gzip stream or inside a line: the recording
  // was cut off there (a crash, a full disk). What came before is kept.
  bool cutOff = false;
};

// One packet line; false with the reason in *error. The line has no line
// break; a '#' line or a blank one is not a packet line.
bool parseTraceLine(const std::string& line, TracePacket* packet, std::string* error);

// False with "FILE: reason" or "FILE:LINE: reason" in *error. A trace with no
// packets is refused: it can prove nothing.
bool readTrace(const std::string& path, Trace* trace, std::string* error);

// What a command packet asks, for reports: "read chip 0 at 0x005555".
std::string describeCommand(const unsigned char* packet, int len);

}  // namespace sim
