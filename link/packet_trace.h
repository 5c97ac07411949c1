#pragma once
// The packet trace: every USB packet between host and linker, one line each,
// as a bus analyser lists them, in a file that the launcher's emulated linker
// and the program's own exchange write alike, and that replay and check read.
//
//   # comment                     anything for people; readers skip it
//   OUT 64 08 00 1F ...           direction padded to 3, length, bytes in hex
//   IN  64 11 00 ... @0.004211    optionally the seconds since the trace began
//
// A name ending in ".gz" is written as gzip. Lines go out in batches, one
// flush() each, so that a run cut short keeps every batch before it.
#include <zlib.h>

#include <cstdio>
#include <string>

// "OUT 64 00 0D ..." / "IN  63 03 ..." (no line break).
std::string traceLine(bool toLinker, const unsigned char* data, int len);

// Whether a trace of that name is written as gzip.
bool isGzipTraceName(const std::string& path);

class PacketTrace {
 public:
  PacketTrace() = default;
  ~PacketTrace() { close(); }
  PacketTrace(const PacketTrace&) = delete;
  PacketTrace& operator=(const PacketTrace&) = delete;

  // Creates the file (an older one of that name is replaced; a device or
  // pipe is written as it is). False, with the system's reason in *error,
  // when it cannot be.
  bool open(const std::string& path, std::string* error);
  bool isOpen() const { return file_ != nullptr; }

  // Lines wait in memory until flush().
  void comment(const std::string& text);
  // One packet of at most a few hundred bytes; `seconds` below 0 writes no
  // time.
  void packet(bool toLinker, const unsigned char* data, int len, double seconds = -1);
  // The waiting lines into the file and out to the system (gzip: a sync
  // flush, so the file so far decompresses whole). False, with the reason in
  // *error, when they could not be written.
  bool flush(std::string* error);
  // Flushes and ends the file (gzip: its trailer). False as flush().
  bool close(std::string* error = nullptr);

 private:
  bool writeOut(const unsigned char* bytes, std::size_t length, std::string* error);
  bool deflateOut(int mode, std::string* error);

  std::FILE* file_ = nullptr;
  bool gzip_ = false;
  z_stream zip_{};
  std::string pending_;
  double stampSeconds_ = -1;
  std::string stamp_;
};
