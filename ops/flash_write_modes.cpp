#include "ops/flash_write_modes.h"

#include <algorithm>
#include <vector>

#include "cart/flash_commands.h"
#include "cart/settings.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/packets.h"
#include "link/transfers.h"

bool FlashRun::writesCurrentChip() const { return chip != skipChip; }

namespace {

// The erase leaves every cell at 0xFF, and programming 0xFF changes nothing:
// such bytes, and requests made only of them, are not sent.
constexpr unsigned char ERASED = 0xFF;

// The byte modes program one byte at a time with command cycles of their own
// (Write_N 1): the byte mode reads every byte back, the turbo byte mode
// programs in the chips' unlock-bypass mode.

// Reads after a byte program before the byte counts as failed. Each read is a
// USB exchange of about a millisecond, far above a byte's longest program time.
constexpr int READ_BACK_LIMIT = 2000;

bool readsBack(const FlashRun& run, unsigned char data) {
  for (int i = 0; i < READ_BACK_LIMIT; ++i)
    if (read_byte(run.chipOffset(), run.chip) == data) return true;
  printWindow("Writing addr 0x%06X failed!", run.offset);
  return false;
}

// The next ROM byte, after the progress update and event round of the
// request it belongs to.
unsigned char nextByte(FlashRun& run) {
  run.beforeRequest();
  return run.rom[run.offset];
}

// Unlock-bypass state of the chip being written. Nothing is read back in this
// mode except the first byte that changes a cell on each chip: it shows
// whether the chip took the bypass commands at all (chips that refuse them
// stay in read mode and silently drop every byte).
class BypassSession {
 public:
  explicit BypassSession(FlashRun& run) : run_(run) {}
  ~BypassSession() { leave(); }

  bool enter() {
    if (!run_.writesCurrentChip()) return true;
    active_ = true;
    proven_ = false;
    return flashUnlockBypass(run_.chip);
  }
  // False when the chip was not told to leave the mode: the run is not done.
  bool leave() {
    const bool left = !active_ || flashUnlockBypassReset(run_.chip);
    active_ = false;
    return left;
  }
  bool program(unsigned char data) {
    if (!flashUnlockBypassProgram(run_.chipOffset(), data, run_.chip)) return false;
    if (proven_) return true;
    proven_ = readsBack(run_, data);
    return proven_;
  }

 private:
  FlashRun& run_;
  bool active_ = false;
  bool proven_ = false;
};

// Both return true when the write length was reached; false after a failed
// transfer, a byte that did not program or a Cancel (the caller reports the
// abort).
bool writeBytes(FlashRun& run) {
  for (;;) {
    if (!run.fe.progressShown()) return false;
    run.selectChip();
    const unsigned char data = nextByte(run);
    if (run.writesCurrentChip() && data != ERASED &&
        !(flashByteProgram(run.chipOffset(), data, run.chip) && readsBack(run, data)))
      return false;
    run.advance(1);
    if (run.finished()) return true;
  }
}

// Leaves every chip it put into unlock-bypass mode on every way out.
bool writeTurboBytes(FlashRun& run) {
  BypassSession session(run);
  if (!session.enter()) return false;
  for (;;) {
    if (!run.fe.progressShown()) return false;
    if (run.entersChip1()) {
      if (!session.leave()) return false;
      run.selectChip();
      if (!session.enter()) return false;
    }
    const unsigned char data = nextByte(run);
    if (run.writesCurrentChip() && data != ERASED && !session.program(data)) return false;
    run.advance(1);
    if (run.finished()) return session.leave();
  }
}

// The request modes, in which the linker programs whole requests: 64xN
// (Write_N a multiple of 64), 32-byte (Write_N 32) and N-byte (2 to 31).
enum class RequestKind { Packets64xN, Bytes32, BytesN };

// The smallest length a request of this kind can carry `n` bytes in.
unsigned int requestLength(RequestKind kind, unsigned int n) {
  switch (kind) {
    case RequestKind::Packets64xN: return (n + PACKET_SIZE - 1) / PACKET_SIZE * PACKET_SIZE;
    case RequestKind::Bytes32: return 32;
    case RequestKind::BytesN: return n;
  }
  return n;
}

bool send(const FlashRun& run, RequestKind kind, const unsigned char* data, unsigned int len) {
  const unsigned int at = run.chipOffset();
  switch (kind) {
    case RequestKind::Packets64xN:
      return flash_write_64xN_bytes(at, data, run.chip,
                                    static_cast<unsigned char>(len / PACKET_SIZE), run.turbo);
    case RequestKind::Bytes32: return flash_write_32_bytes(at, data, run.chip, run.turbo);
    case RequestKind::BytesN:
      return flash_write_N_bytes(at, data, run.chip, static_cast<unsigned char>(len), run.turbo);
  }
  return false;
}

// The bytes the next request takes from the ROM: a request never runs past
// the end of its chip, where the chip's addresses would wrap onto its first
// bytes, and never past the write length.
unsigned int nextSpan(const FlashRun& run, unsigned int requestSize) {
  const unsigned int chipEnd = run.offset - chipOffsetOf(run.offset) + CHIP_SPAN;
  return std::min({requestSize, chipEnd - run.offset, run.writeLength - run.offset});
}

// Sends the ROM from the run's offset up to its write length, `requestSize`
// bytes per request. True when it got there; false after a failed request or
// a Cancel (the caller reports the abort).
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
    const bool erasedOnly = std::all_of(buffer.begin(), buffer.begin() + len,
                                        [](unsigned char b) { return b == ERASED; });
    run.beforeRequest();
    if (run.writesCurrentChip() && !erasedOnly && !send(run, kind, buffer.data(), len))
      return false;
    run.advance(span);
    if (run.finished()) return true;
    if (!run.fe.progressShown()) return false;
  }
}

constexpr unsigned int MAX_PACKETS = 255;  // the request's count is one byte

}  // namespace

WriteMode chooseWriteMode(unsigned int writeN, unsigned char turbo) {
  if (turbo == 1 && writeN == 1) return WriteMode::TurboByte;
  if (writeN >= PACKET_SIZE && writeN % PACKET_SIZE == 0 && writeN / PACKET_SIZE <= MAX_PACKETS)
    return WriteMode::Packets64xN;
  if (writeN == 32) return WriteMode::Bytes32;
  if (writeN >= 2 && writeN <= 31) return WriteMode::BytesN;
  if (writeN == 1) return WriteMode::Byte;
  return WriteMode::Invalid;
}

void announceWriteMode(WriteMode mode) {
  if (mode == WriteMode::TurboByte)
    printWindow("No verification in turbo mode!  Consider using verify mode after writing.");
}

bool runWriteMode(FlashRun& run, WriteMode mode, unsigned int writeN) {
  switch (mode) {
    case WriteMode::TurboByte: return writeTurboBytes(run);
    case WriteMode::Packets64xN: return writeRequests(run, RequestKind::Packets64xN, writeN);
    case WriteMode::Bytes32: return writeRequests(run, RequestKind::Bytes32, 32);
    case WriteMode::BytesN: return writeRequests(run, RequestKind::BytesN, writeN);
    case WriteMode::Byte: return writeBytes(run);
    case WriteMode::Invalid: break;
  }
  return false;
}
