#include "sim/launcher_trace.h"

#include <cerrno>
#include <cstring>

namespace sim {

std::string traceLine(bool toLinker, const unsigned char* data, int len) {
  char head[16];
  std::snprintf(head, sizeof head, "%-3s %2d", toLinker ? "OUT" : "IN", len);
  std::string line = head;
  char byte[4];
  for (int i = 0; i < len; ++i) {
    std::snprintf(byte, sizeof byte, " %02X", data[i]);
    line += byte;
  }
  return line;
}

PacketTrace::~PacketTrace() {
  if (file_) std::fclose(file_);
}

bool PacketTrace::open(const std::string& path, std::string* error) {
  // Binary: the same lines, ending in LF, on every system.
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    *error = "cannot write trace file " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Each line is flushed, so that whole lines reach the file even if the
// launcher is killed: Windows' C library has no line buffering.
void PacketTrace::write(bool toLinker, const unsigned char* data, int len) {
  if (!file_) return;
  std::fprintf(file_, "%s\n", traceLine(toLinker, data, len).c_str());
  std::fflush(file_);
}

}  // namespace sim
