/*
 * Picks a write mode from the Write_N setting and the turbo flag, then hands the run to that
 * mode's writer. `runWriteMode` needs the `writeN` the mode was chosen from, as it becomes the
 * request size.
 */
#include "ops/flash_write_mode.h"

#include "link/packets.h"
#include "ops/flash_bytes.h"
#include "ops/flash_requests.h"

namespace {
constexpr unsigned int MAX_PACKETS = 255;  // the request's count is one byte
}  // namespace

WriteMode chooseWriteMode(unsigned int writeN, unsigned char turbo) {
  // Turbo changes the mode only at 1; with 64 it still gives `Packets64xN`.
  if (turbo == 1 && writeN == 1) return WriteMode::TurboByte;
  // At 64 bytes a packet, 16320 is the largest length (255 packets); 16384 falls through to
  // `Invalid`.
  if (writeN >= PACKET_SIZE && writeN % PACKET_SIZE == 0 && writeN / PACKET_SIZE <= MAX_PACKETS)
    return WriteMode::Packets64xN;
  if (writeN == 32) return WriteMode::Bytes32;
  if (writeN >= 2 && writeN <= 31) return WriteMode::BytesN;
  if (writeN == 1) return WriteMode::Byte;
  return WriteMode::Invalid;
}

bool runWriteMode(FlashRun& run, WriteMode mode, unsigned int writeN) {
  switch (mode) {
    case WriteMode::TurboByte:
      return writeTurboBytes(run);
    case WriteMode::Packets64xN:
      return writeRequests(run, RequestKind::Packets64xN, writeN);
    case WriteMode::Bytes32:
      return writeRequests(run, RequestKind::Bytes32, 32);
    case WriteMode::BytesN:
      return writeRequests(run, RequestKind::BytesN, writeN);
    case WriteMode::Byte:
      return writeBytes(run);
    case WriteMode::Invalid:
      break;
  }
  return false;
}
