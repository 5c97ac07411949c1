#include "ops/flash_requests.h"

#include <algorithm>
#include <vector>

#include "link/chip_address.h"
#include "link/packets.h"
#include "link/transfers.h"

namespace {

constexpr unsigned char ERASED = 0xFF;  // programs nothing on an erased cell

// The smallest length a request of this kind can carry `n` bytes in.
unsigned int requestLength(RequestKind kind, unsigned int n) {
  switch (kind) {
    case RequestKind::Packets64xN:
      return (n + PACKET_SIZE - 1) / PACKET_SIZE * PACKET_SIZE;
    case RequestKind::Bytes32:
      return 32;
    case RequestKind::BytesN:
      return n;
  }
  return n;
}

bool send(const FlashRun& run, RequestKind kind, const unsigned char* data, unsigned int len) {
  const unsigned int at = run.chipOffset();
  switch (kind) {
    case RequestKind::Packets64xN:
      return flash_write_64xN_bytes(at, data, run.chip,
                                    static_cast<unsigned char>(len / PACKET_SIZE), run.turbo);
    case RequestKind::Bytes32:
      return flash_write_32_bytes(at, data, run.chip, run.turbo);
    case RequestKind::BytesN:
      return flash_write_N_bytes(at, data, run.chip, static_cast<unsigned char>(len), run.turbo);
  }
  return false;
}

// The bytes the next request takes from the ROM: a request never runs past
// the end of its chip, where the chip's addresses would wrap onto its first
// bytes, and never past the write length.
unsigned int nextSpan(const FlashRun& run, unsigned int requestSize) {
  const unsigned int chipEnd = (run.offset & ~CHIP_OFFSET_MASK) + CHIP_SPAN;
  return std::min({requestSize, chipEnd - run.offset, run.writeLength - run.offset});
}

}  // namespace

bool writeRequests(FlashRun& run, RequestKind kind, unsigned int requestSize) {
  std::vector<unsigned char> buffer(std::max(requestSize, 32u));
  if (!run.fe.progressShown()) return false;
  for (;;) {
    run.selectChip();
    const unsigned int span = nextSpan(run, requestSize);
    std::copy_n(run.rom + run.offset, span, buffer.begin());
    // A short last request is filled up with bytes that leave the flash as erased.
    const unsigned int len = requestLength(kind, span);
    std::fill(buffer.begin() + span, buffer.begin() + len, ERASED);
    run.beforeRequest();
    if (run.writesCurrentChip() && !send(run, kind, buffer.data(), len)) return false;
    run.advance(span);
    if (run.finished()) return true;
    if (!run.fe.progressShown()) return false;
  }
}
