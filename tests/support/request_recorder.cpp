/*
 * Turns the linker's packet trace into a list of requests. A packet from the host is padded to
 * full size, then either decoded as a new request or, while a flash-write-64xN is still owed data,
 * appended to the latest one. The count of packets owed carries over between calls, so packets
 * must come in order.
 */
#include "support/request_recorder.h"

#include <algorithm>
#include <cstring>

#include "link/packets.h"

namespace {

constexpr int HEADER_BYTES = 9;  // the last command field a request uses is byte 8

// a2 is the most significant byte: 0x01, 0x23, 0x45 give 0x012345.
unsigned int offsetOf(unsigned char a2, unsigned char a1, unsigned char a0) {
  return (unsigned(a2) << 16) | (unsigned(a1) << 8) | a0;
}

LinkerRequest decode(const unsigned char* p) {
  LinkerRequest r{p[0], 0, 0, 0, 0, 0, 0, {}};
  unsigned char a2 = 0, a1 = 0, a0 = 0, n = 0;
  const unsigned char* carried = nullptr;
  // Opcodes without a case keep zeros in everything but the opcode.
  switch (p[0]) {
    case OP_READ: get_read_message(p, &a2, &a1, &a0, &r.chip); break;
    case OP_WRITE: get_write_message(p, &a2, &a1, &a0, &r.value, &r.chip); break;
    case OP_READ64XN:
      get_read64xN_message(p, &a2, &a1, &a0, &r.chip, &n);
      r.count = n;
      break;
    case OP_FLASH_WRITE_32:
      carried = get_flash_write_32_command(p, &a2, &a1, &a0, &r.chip, &r.turbo);
      n = 32;
      break;
    case OP_FLASH_WRITE_N:
      carried = get_flash_write_N_command(p, &a2, &a1, &a0, &r.chip, &n, &r.turbo);
      break;
    case OP_FLASH_WRITE64XN:
      get_flash_write64xN_message(p, &a2, &a1, &a0, &r.chip, &n, &r.turbo);
      // Only announced here: with N = 2, the next two packets are taken as data.
      r.bytes = PACKET_SIZE * n;
      break;
  }
  r.offset = offsetOf(a2, a1, a0);
  if (carried) {
    // Stays the announced count even when fewer bytes fit in the packet, so it can exceed
    // data.size().
    r.bytes = n;
    // A count past the packet's end is the request's own fault: keep what is there.
    r.data.assign(carried, carried + std::min<std::ptrdiff_t>(n, p + PACKET_SIZE - carried));
  }
  return r;
}

}  // namespace

void RequestRecorder::attach(sim::Linker& linker) {
  linker.setTrace([this](bool toLinker, const unsigned char* packet, int len) {
    onPacket(toLinker, packet, len);
  });
}

void RequestRecorder::onPacket(bool toLinker, const unsigned char* packet, int len) {
  if (!toLinker || len < HEADER_BYTES) return;
  // As the linker reads it: bytes a short packet lacks are erased flash.
  unsigned char p[PACKET_SIZE];
  std::memset(p, 0xFF, sizeof p);
  std::memcpy(p, packet, static_cast<std::size_t>(std::min(len, PACKET_SIZE)));
  // Tested before decoding, since a data packet's first byte may equal an opcode.
  if (dataPackets_ > 0) {  // headerless data of a flash-write-64xN
    --dataPackets_;
    // Empty after a clear() in mid-transfer, which leaves dataPackets_ alone; the remaining data
    // is then swallowed, not decoded.
    if (!requests_.empty())
      requests_.back().data.insert(requests_.back().data.end(), p, p + PACKET_SIZE);
    return;
  }
  requests_.push_back(decode(p));
  if (requests_.back().opcode == OP_FLASH_WRITE64XN)
    dataPackets_ = static_cast<int>(requests_.back().bytes / PACKET_SIZE);
  // For a flash-write-64xN this runs at the header, before its data arrives.
  if (onRequest) onRequest(requests_.back());
}

std::vector<LinkerRequest> RequestRecorder::only(unsigned char opcode) const {
  std::vector<LinkerRequest> out;
  for (const LinkerRequest& r : requests_)
    if (r.opcode == opcode) out.push_back(r);
  return out;
}

std::size_t RequestRecorder::flashWrites() const {
  return only(OP_FLASH_WRITE_32).size() + only(OP_FLASH_WRITE_N).size() +
         only(OP_FLASH_WRITE64XN).size();
}
