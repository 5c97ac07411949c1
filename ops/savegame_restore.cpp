#include "ops/savegame_restore.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/erase.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/packets.h"
#include "link/transfers.h"
#include "ops/cart_detection.h"
#include "ops/cart_read.h"
#include "ops/output_file.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/save_flash_block.h"
#include "ops/save_formats.h"
#include "ops/save_safety_copy.h"
#include "ops/savegame_file.h"
#include "ops/transfer_rate.h"

namespace {

// Erasing the flash blocks a save-game is written into: each at most once
// per restore, each awaited with a bound, and whatever the save does not
// hold of a flash block written back after its erase, so that a restore
// changes no byte the file does not hold.

constexpr const char* RESTORE_NAME = "restoreSaveGameToCart";  // starts the erase's lines
constexpr std::size_t SAVE_REQUEST_BYTES = 32;                 // a restore's flash write request

// One flag per flash block of the cartridge (chip * 35 + block number): set
// once the block's erase has been sent during this restore.
using EraseFlags = bool[2 * BLOCKS_PER_CHIP];

// What an erased flash block must hold once the restore is done: the save's
// bytes where it has them, the bytes kept from before the erase elsewhere.
struct ErasedBlock {
  FlashBlock fb;
  std::vector<unsigned char> expected;
};

struct EraseRun {
  const SaveGame& save;
  unsigned char turbo;  // for the write requests that put kept bytes back
  EraseFlags erased = {};
  std::vector<ErasedBlock> blocks;  // in the order they were erased
};

constexpr unsigned char ERASED = 0xFF;

// One write request of a restore at a chip offset; false after a line naming it.
bool writeSaveRequest(unsigned char chip, unsigned int chipOffset,
                      const unsigned char data[SAVE_REQUEST_BYTES], unsigned char turbo) {
  if (flash_write_32_bytes(chipOffset, data, chip, turbo)) return true;
  printWindow("restoreSaveGameToCart: the write request for chip %d offset 0x%06X failed", chip,
              chipOffset);
  return false;
}

// Which bytes of the flash block the save's blocks will write, and what they
// write there (`bytes`; 0xFF where the save holds nothing).
std::vector<bool> heldBySave(const FlashBlock& fb, const SaveGame& save,
                             std::vector<unsigned char>* bytes) {
  std::vector<bool> held(fb.size, false);
  bytes->assign(fb.size, ERASED);
  for (const SaveBlock& b : save.blocks) {
    const unsigned long from = std::max(b.cartAddr, fb.start);
    const unsigned long to = std::min<unsigned long>(b.cartAddr + b.len, fb.start + fb.size);
    for (unsigned long a = from; a < to; ++a) {
      held[a - fb.start] = true;
      (*bytes)[a - fb.start] = b.data[a - b.cartAddr];
    }
  }
  return held;
}

// Programs back every kept byte that is not erased anyway; bytes the save
// holds go as 0xFF, which programs nothing, for its blocks to write later.
bool writeBackKept(const FlashBlock& fb, const std::vector<unsigned char>& old,
                   const std::vector<bool>& held, unsigned char turbo) {
  for (unsigned long at = 0; at < fb.size; at += SAVE_REQUEST_BYTES) {
    unsigned char data[SAVE_REQUEST_BYTES];
    bool any = false;
    for (std::size_t i = 0; i < SAVE_REQUEST_BYTES; ++i) {
      data[i] = held[at + i] ? ERASED : old[at + i];
      any = any || data[i] != ERASED;
    }
    const unsigned int offset = chipOffsetOf(fb.start + at);
    if (any && !writeSaveRequest(fb.chip, offset, data, turbo)) return false;
  }
  return true;
}

// Reads what must be kept, erases, and writes it back once the erase is done.
bool eraseKeeping(const SaveBlock& block, const FlashBlock& fb, EraseRun& run, bool& flag) {
  std::vector<unsigned char> expected;
  const std::vector<bool> held = heldBySave(fb, run.save, &expected);
  const bool keepsBytes = std::find(held.begin(), held.end(), false) != held.end();
  std::vector<unsigned char> old;
  if (keepsBytes && !readFlashBlock(fb, &old)) return false;
  for (std::size_t i = 0; i < old.size(); ++i)
    if (!held[i]) expected[i] = old[i];
  run.blocks.push_back({fb, expected});
  // Set before the command: once it may have reached the chip, the old save is gone.
  flag = true;
  if (!eraseBlock(RESTORE_NAME, block.chip, block.chipOffset)) return false;
  return !keepsBytes || writeBackKept(fb, old, held, run.turbo);
}

// Erases the flash block that holds `block` unless the flags say it is done,
// keeping the bytes of it that no block of the save holds, then waits until
// the block's first byte reads erased (0xFF). False, after a line saying so,
// when reading the kept bytes, the erase command or their write failed, or
// the byte never read 0xFF.
bool eraseForBlock(const SaveBlock& block, EraseRun& run) {
  const FlashBlock fb = flashBlockAt(block.cartAddr);
  bool& flag = run.erased[fb.chip * BLOCKS_PER_CHIP + fb.number];
  if (!flag) return eraseKeeping(block, fb, run, flag);
  return awaitBlockErased(RESTORE_NAME, block.chip, block.chipOffset);
}

// True once an erase has been sent: the cartridge no longer holds its old save.
bool anyErased(const EraseRun& run) {
  return std::find(std::begin(run.erased), std::end(run.erased), true) != std::end(run.erased);
}

// The checks of an accepted save-game against the cartridge that detection
// just found, made before anything is erased.

unsigned long long ull(std::uint64_t v) { return static_cast<unsigned long long>(v); }

bool blockFits(const SaveBlock& b) {
  const unsigned long chipBytes = static_cast<unsigned long>(G_chipSize[b.chip]) << MBIT_SHIFT;
  if (chipBytes == 0) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX: the cartridge has no chip %d",
                ull(b.ngpcAddr), b.chip);
    return false;
  }
  // Both chips are laid out by chip 0's size; another size would erase and
  // look up protection for blocks that chip 1 does not have.
  if (G_chipSize[b.chip] != G_chipSize[0]) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX: chip %d is not the size of "
                "chip 0",
                ull(b.ngpcAddr), b.chip);
    return false;
  }
  if (b.chipOffset >= chipBytes || b.len > chipBytes - b.chipOffset) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX runs past the end of chip %d",
                ull(b.ngpcAddr), b.chip);
    return false;
  }
  const FlashBlock fb = flashBlockAt(b.cartAddr);
  if (b.cartAddr + b.len > fb.start + fb.size) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX runs past the end of flash "
                "block %d",
                ull(b.ngpcAddr), fb.number);
    return false;
  }
  if (G_prot[b.chip * BLOCKS_PER_CHIP + fb.number] != 0) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX lies in protected flash block "
                "%d of chip %d",
                ull(b.ngpcAddr), fb.number, b.chip);
    return false;
  }
  return true;
}

// False, after the "numBlocks=%d overflow" line, when the file holds more
// blocks than 35 per chip of the cartridge (a cartridge without a second chip
// counts as one chip). Otherwise false, after a line naming the block, when a
// block lies in a chip the cartridge lacks or beyond its end (offsets there
// wrap onto the chip's start), reaches past the flash block that holds its
// start (only that one is erased), or lies in a protected flash block (it
// cannot be erased).
bool saveGameFitsCart(const SaveGame& save) {
  const unsigned int chips = G_chipSize[1] != 0 ? 2 : 1;
  if (!saveGameCountFits(save.header.numBlocks, chips * SAVEGAME_MAX_BLOCKS_PER_CHIP)) return false;
  for (const SaveBlock& b : save.blocks)
    if (!blockFits(b)) return false;
  return true;
}

// How the writing of the blocks ended.
enum class WriteEnd { Done, Cancelled, Failed };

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
  const unsigned int offset = chipOffsetOf(b.cartAddr + at);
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

WriteEnd writeBlocks(Run& run, const SaveGame& save) {
  const std::size_t count = save.blocks.size();
  for (std::size_t k = 1; k <= count; ++k) {
    if (!run.fe.progressShown()) return WriteEnd::Cancelled;
    run.fe.progressSet(k);
    run.fe.handleEvents();
    // A cancel seen here leaves the block's old contents in place.
    if (!run.fe.progressShown()) return WriteEnd::Cancelled;
    const SaveBlock& b = save.blocks[k - 1];
    if (!eraseForBlock(b, run.erase)) return WriteEnd::Failed;
    if (b.len % SAVE_REQUEST_BYTES != 0) printWindow("mod 32 problem..");
    if (!programBlock(run, b)) return WriteEnd::Failed;
    if (!run.fe.progressShown()) return WriteEnd::Cancelled;
    run.written += b.len;
    // The block's closing read failing means the link went: nothing confirms the run.
    const unsigned long failures = transferFailures();
    read_byte(0, b.chip);
    if (transferFailures() != failures) return WriteEnd::Failed;
  }
  return run.fe.progressShown() ? WriteEnd::Done : WriteEnd::Cancelled;
}

// What a restore that did not finish left: the old save is gone once an
// erase was sent, and the new one is not all there.
void reportUnfinished(WriteEnd outcome, bool changed) {
  if (outcome == WriteEnd::Cancelled) {
    printWindow("Writing a save-game cancelled.");
    printWindow(changed ? "The save data on the cartridge are incomplete." : "Nothing was erased.");
  } else if (changed) {
    printWindow("Writing a save-game failed: the save data on the cartridge are incomplete.");
  } else {
    printWindow("Writing a save-game failed: nothing on the cartridge was changed.");
  }
}

// The read-back: every block written is read again and compared with the
// file, so that a byte the chip reported done but did not keep fails the
// restore before the user trusts the cartridge.

unsigned int blockStart(const ErasedBlock& b) { return static_cast<unsigned int>(b.fb.start); }
unsigned int blockEnd(const ErasedBlock& b) {
  return static_cast<unsigned int>(b.fb.start + b.fb.size);
}

// True when every block was read and held what it should; `differed` says
// whether a difference (logged) stopped it.
bool readBlocksBack(Frontend& fe, const std::vector<ErasedBlock>& blocks, bool* differed) {
  unsigned long before = 0;
  for (const ErasedBlock& b : blocks) {
    const auto take = [&b, differed](unsigned int offset, const unsigned char* bytes) {
      *differed = !requestMatches(b.expected.data(), blockStart(b), blockEnd(b), offset, bytes);
      return !*differed;
    };
    if (!readCart(fe, blockStart(b), blockEnd(b), take, before)) return false;
    before += b.fb.size;
  }
  return true;
}

// Reads back every flash block the restore erased, under the progress window
// "Reading back": the save's bytes and the bytes kept around them alike, since
// a kept byte the chip lost is save data lost all the same. False after the
// lines saying what failed and where the save data from before the restore
// are kept.
bool readBackSave(Frontend& fe, const std::vector<ErasedBlock>& blocks, const std::string& copy) {
  unsigned long whole = 0;
  for (const ErasedBlock& b : blocks) whole += b.fb.size;
  if (whole == 0) return true;
  printWindow("Reading back 0x%lX bytes to compare with the file.", whole);
  fe.progressOpen("Reading back", whole, Frontend::Unit::Bytes);
  bool differed = false;
  const bool read = readBlocksBack(fe, blocks, &differed);
  const bool cancelled = !differed && !fe.progressShown();
  fe.progressClose();
  if (read && !cancelled) return true;
  if (differed) {
    printWindow("Writing a save-game failed: the cartridge does not hold the file.");
  } else {
    printWindow(cancelled ? "Read-back cancelled: the save-game was written but not checked."
                          : "Read-back failed: the save-game was written but not checked.");
  }
  printWindow("The save data from before are in the safety copy '%s'.", copy.c_str());
  return false;
}

bool writeToCart(Frontend& fe, const SaveGame& save, unsigned char turbo) {
  // What the erases would destroy is kept first; without that copy nothing is erased.
  std::string copy;
  if (!makeSafetyCopy(save, &copy)) {
    reportUnfinished(WriteEnd::Failed, false);
    return false;
  }
  printWindow("Writing a save-game");
  fe.progressOpen("Writing a save-game", save.blocks.size(), Frontend::Unit::Steps);
  Run run{fe, {save, turbo, {}, {}}};
  const double start = monotonicSeconds();
  const WriteEnd outcome = writeBlocks(run, save);
  const double elapsed = monotonicSeconds() - start;
  const int seconds = static_cast<int>(elapsed);
  if (outcome != WriteEnd::Done) reportUnfinished(outcome, anyErased(run.erase));
  fe.progressClose();
  if (outcome != WriteEnd::Done || !readBackSave(fe, run.erase.blocks, copy)) return false;
  printWindow("Writing a save-game done.");
  printWindow("Wrote 0x%lX bytes in %d seconds.", run.written, seconds);
  logTransferRate("Save-game write", run.written, elapsed);
  return true;
}

// An emulator's file shares our extension, and two layouts our version word,
// but places its bytes otherwise: it is refused before the cartridge is touched.
bool isEmulatorSave(const std::string& path) {
  const SaveLayout* layout = emulatorLayoutOf(path);
  if (!layout) return false;
  printWindow("restoreSaveGameToCart: '%s' is %s, not a save-game of ours: convert it with "
              "vanterra-cli save-convert '%s' OUT.ngf --to vanterra%s",
              displayName(path.c_str()), layout->title, path.c_str(),
              layout->needsRom ? " --rom BASE" : "");
  return true;
}

}  // namespace

Outcome restoreSaveGame(Frontend& fe, const OperationOptions&) {
  const std::string path =
      chooseFileOrSay(fe, "Select save-game file", SAVEGAME_PATTERN, Frontend::FileMode::Existing);
  if (path.empty() || isEmulatorSave(path)) return Outcome::Failed;
  SaveGame save;
  if (!readSaveGameFile(path.c_str(), &save)) return Outcome::Failed;
  unsigned char totalMbit = 0;
  if (!detectCartForOperation(fe, &totalMbit, true, false)) return Outcome::Failed;
  if (!saveGameFitsCart(save)) return Outcome::Failed;
  return doneIf(writeToCart(fe, save, decideTurboMode()));
}
