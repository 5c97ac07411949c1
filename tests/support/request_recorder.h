#pragma once
// What the linker was asked to do, decoded from the host's OUT packets as the
// emulated linker receives them.
#include <cstddef>
#include <functional>
#include <vector>

#include "sim/linker.h"

struct LinkerRequest {
  unsigned char opcode;
  unsigned char chip;
  unsigned int offset;
  unsigned char value;              // the byte written (write_byte)
  unsigned char turbo;              // flash writes
  unsigned int bytes;               // data bytes a flash write announces
  unsigned int count;               // 64-byte packets asked for (read-64xN)
  std::vector<unsigned char> data;  // the data bytes that reached the linker
};

class RequestRecorder {
 public:
  // Records what `linker` receives from now on (it replaces the linker's trace).
  void attach(sim::Linker& linker);
  // One packet as the linker's trace gives it, for a test's own trace.
  void onPacket(bool toLinker, const unsigned char* packet, int len);

  const std::vector<LinkerRequest>& all() const { return requests_; }
  std::vector<LinkerRequest> only(unsigned char opcode) const;
  std::size_t flashWrites() const;  // requests of the three flash-write kinds
  void clear() { requests_.clear(); }

  // Called after each request is recorded.
  std::function<void(const LinkerRequest&)> onRequest;

 private:
  std::vector<LinkerRequest> requests_;
  int dataPackets_ = 0;  // data packets of a flash-write-64xN still to come
};
