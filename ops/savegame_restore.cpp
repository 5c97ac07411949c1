#include "ops/savegame_restore.h"

#include <cstring>
#include <string>

#include "cart/clock.h"
#include "ops/cart_detection.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/savegame_cart_check.h"
#include "ops/savegame_erase.h"
#include "ops/savegame_file.h"
#include "ops/turbo_decision.h"

namespace {

constexpr std::size_t REQUEST = 32;  // bytes per flash write request
constexpr unsigned int CHIP_OFFSET_MASK = 0x1FFFFF;

enum class Outcome { Done, Cancelled, Failed };

struct Run {
  Frontend& fe;
  unsigned char turbo;
  EraseFlags erased = {};
  unsigned long written = 0;
};

// The last request of a block whose length is not a multiple of 32 is filled
// up with 0xFF, the erased state, so it programs nothing beyond the block.
bool writeRequest(const Run& run, const SaveBlock& b, std::size_t at) {
  unsigned char data[REQUEST];
  const std::size_t n = b.len - at < REQUEST ? b.len - at : REQUEST;
  std::memset(data, 0xFF, sizeof data);
  std::memcpy(data, b.data + at, n);
  const unsigned int offset = static_cast<unsigned int>((b.cartAddr + at) & CHIP_OFFSET_MASK);
  if (flash_write_32_bytes(offset, data, b.chip, run.turbo)) return true;
  printWindow("restoreSaveGameToCart: the write request for chip %d offset 0x%06X failed", b.chip,
              offset);
  return false;
}

// Stops early, still true, when the user cancels between two requests.
bool programBlock(Run& run, const SaveBlock& b) {
  for (std::size_t at = 0; at < b.len && run.fe.progressShown(); at += REQUEST) {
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
    if (!eraseForBlock(b, run.erased)) return Outcome::Failed;
    if (b.len % REQUEST != 0) printWindow("mod 32 problem..");
    if (!programBlock(run, b)) return Outcome::Failed;
    if (!run.fe.progressShown()) return Outcome::Cancelled;
    run.written += b.len;
    read_byte(0, b.chip);
  }
  return run.fe.progressShown() ? Outcome::Done : Outcome::Cancelled;
}

bool writeToCart(Frontend& fe, const SaveGame& save, unsigned char turbo) {
  printWindow("Writing a save-game");
  fe.progressOpen("Writing a save-game");
  fe.progressSet(0.0f);
  Run run{fe, turbo};
  const double start = monotonicSeconds();
  const Outcome outcome = writeBlocks(run, save);
  if (outcome == Outcome::Done) {
    printWindow("Writing a save-game done.");
    printWindow("Wrote 0x%lX bytes in %d seconds.", run.written,
                static_cast<int>(monotonicSeconds() - start));
  } else if (outcome == Outcome::Cancelled) {
    printWindow("Writing a save-game cancelled.");
  } else {
    printWindow("Writing a save-game failed: the save data on the cartridge are incomplete.");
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
  if (!detectCartForOperation(&totalMbit, true, false)) return false;
  if (!saveGameFitsCart(save)) return false;
  return writeToCart(fe, save, decideTurboMode());
}
