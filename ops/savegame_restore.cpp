#include "ops/savegame_restore.h"

#include <cstring>
#include <string>

#include "cart/clock.h"
#include "link/chip_address.h"
#include "ops/cart_detection.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/savegame_cart_check.h"
#include "ops/savegame_erase.h"
#include "ops/savegame_file.h"
#include "ops/savegame_safety_copy.h"
#include "ops/turbo_decision.h"

namespace {

enum class Outcome { Done, Cancelled, Failed };

struct Run {
  Frontend& fe;
  EraseRun erase;
  unsigned long written = 0;
};

// The last request of a block whose length is not a multiple of 32 is filled
// up with 0xFF, the erased state, so it programs nothing beyond the block.
bool writeRequest(const Run& run, const SaveBlock& b, std::size_t at) {
  unsigned char data[SAVE_REQUEST_BYTES];
  const std::size_t n = b.len - at < SAVE_REQUEST_BYTES ? b.len - at : SAVE_REQUEST_BYTES;
  std::memset(data, 0xFF, sizeof data);
  std::memcpy(data, b.data + at, n);
  const unsigned int offset = static_cast<unsigned int>((b.cartAddr + at) & CHIP_OFFSET_MASK);
  return writeSaveRequest(b.chip, offset, data, run.erase.turbo);
}

// Stops early, still true, when the user cancels between two requests.
bool programBlock(Run& run, const SaveBlock& b) {
  for (std::size_t at = 0; at < b.len && run.fe.progressShown(); at += SAVE_REQUEST_BYTES) {
    if (!writeRequest(run, b, at)) return false;
    run.fe.handleEvents();
  }
  return true;
}

Outcome writeBlocks(Run& run, const SaveGame& save) {
  const std::size_t count = save.blocks.size();
  for (std::size_t k = 1; k <= count; ++k) {
    if (!run.fe.progressShown()) return Outcome::Cancelled;
    run.fe.progressSet(static_cast<float>(k) / static_cast<float>(count));
    run.fe.handleEvents();
    // A cancel seen here leaves the block's old contents in place.
    if (!run.fe.progressShown()) return Outcome::Cancelled;
    const SaveBlock& b = save.blocks[k - 1];
    if (!eraseForBlock(b, run.erase)) return Outcome::Failed;
    if (b.len % SAVE_REQUEST_BYTES != 0) printWindow("mod 32 problem..");
    if (!programBlock(run, b)) return Outcome::Failed;
    if (!run.fe.progressShown()) return Outcome::Cancelled;
    run.written += b.len;
    // The block's closing read failing means the link went: nothing confirms the run.
    const unsigned long failures = transferFailures();
    read_byte(0, b.chip);
    if (transferFailures() != failures) return Outcome::Failed;
  }
  return run.fe.progressShown() ? Outcome::Done : Outcome::Cancelled;
}

// What a restore that did not finish left: the old save is gone once an
// erase was sent, and the new one is not all there.
void reportUnfinished(Outcome outcome, bool changed) {
  if (outcome == Outcome::Cancelled) {
    printWindow("Writing a save-game cancelled.");
    if (changed) printWindow("The save data on the cartridge are incomplete.");
  } else if (changed) {
    printWindow("Writing a save-game failed: the save data on the cartridge are incomplete.");
  } else {
    printWindow("Writing a save-game failed: nothing on the cartridge was changed.");
  }
}

bool writeToCart(Frontend& fe, const SaveGame& save, unsigned char turbo) {
  // What the erases would destroy is kept first; without that copy nothing is erased.
  if (!makeSafetyCopy(save)) {
    reportUnfinished(Outcome::Failed, false);
    return false;
  }
  printWindow("Writing a save-game");
  fe.progressOpen("Writing a save-game");
  fe.progressSet(0.0f);
  Run run{fe, {save, turbo}};
  const double start = monotonicSeconds();
  const Outcome outcome = writeBlocks(run, save);
  if (outcome == Outcome::Done) {
    printWindow("Writing a save-game done.");
    printWindow("Wrote 0x%lX bytes in %d seconds.", run.written,
                static_cast<int>(monotonicSeconds() - start));
  } else {
    reportUnfinished(outcome, anyErased(run.erase));
  }
  fe.progressClose();
  return outcome == Outcome::Done;
}

}  // namespace

bool restoreSaveGame(Frontend& fe) {
  const std::string path = fe.chooseFile("Select save-game file", SAVEGAME_PATTERN,
                                         Frontend::FileMode::Existing, nullptr);
  if (path.empty()) {
    printWindow("No file selected.");
    return false;
  }
  SaveGame save;
  if (!readSaveGameFile(path.c_str(), &save)) return false;
  unsigned char totalMbit = 0;
  if (!detectCartForOperation(fe, &totalMbit, true, false)) return false;
  if (!saveGameFitsCart(save)) return false;
  return writeToCart(fe, save, decideTurboMode());
}
