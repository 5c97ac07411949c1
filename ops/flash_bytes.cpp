#include "ops/flash_bytes.h"

#include "cart/flash_commands.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/transfers.h"

namespace {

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
    if (proven_ || data == 0xFF) return true;
    proven_ = readsBack(run_, data);
    return proven_;
  }

 private:
  FlashRun& run_;
  bool active_ = false;
  bool proven_ = false;
};

}  // namespace

bool writeBytes(FlashRun& run) {
  for (;;) {
    if (!run.fe.progressShown()) return false;
    run.selectChip();
    const unsigned char data = nextByte(run);
    if (run.writesCurrentChip() &&
        !(flashByteProgram(run.chipOffset(), data, run.chip) && readsBack(run, data)))
      return false;
    run.advance(1);
    if (run.finished()) return true;
  }
}

bool writeTurboBytes(FlashRun& run) {
  printWindow("No verification in turbo mode!  Consider using verify mode after writing.");
  BypassSession session(run);
  if (!session.enter()) return false;
  for (;;) {
    if (!run.fe.progressShown()) return false;
    if (run.offset > CHIP_OFFSET_MASK && run.chip == 0) {
      if (!session.leave()) return false;
      run.selectChip();
      if (!session.enter()) return false;
    }
    const unsigned char data = nextByte(run);
    if (run.writesCurrentChip() && !session.program(data)) return false;
    run.advance(1);
    if (run.finished()) return session.leave();
  }
}
