#pragma once
// The launcher's packet trace: every USB packet between host and linker, one
// line each, as a bus analyser lists them: direction, length, bytes in hex.
#include <cstdio>
#include <string>

namespace sim {

// "OUT 64 00 0D ..." / "IN  63 03 ..." (no line break).
std::string traceLine(bool toLinker, const unsigned char* data, int len);

class PacketTrace {
 public:
  PacketTrace() = default;
  ~PacketTrace();
  PacketTrace(const PacketTrace&) = delete;
  PacketTrace& operator=(const PacketTrace&) = delete;

  bool open(const std::string& path, std::string* error);
  // Called one packet at a time: on the virtual device's thread under
  // vanterra-sim, inside the program's libusb call under vanterra-cli-sim.
  void write(bool toLinker, const unsigned char* data, int len);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace sim
