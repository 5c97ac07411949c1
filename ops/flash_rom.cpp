#include "ops/flash_rom.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/erase.h"
#include "cart/printable_text.h"
#include "cart/settings.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/cart_detection.h"
#include "ops/flash_changed.h"
#include "ops/flash_steps.h"
#include "ops/flash_write_modes.h"
#include "ops/image_report.h"
#include "ops/input_file.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/rom_header.h"
#include "ops/transfer_rate.h"

namespace {

// The erase phase: the chips the write will reach (less the one Write
// Processing skips), awaited under the progress window "Erasing Cartridge",
// which is closed again on every path.

constexpr unsigned char ERASE_DONE_BIT = 0x80;
constexpr unsigned long ERASE_SWEEP_STEPS = 1000;  // polls from a full bar to an empty one

// While the erase runs, bit 7 reads 0 and successive reads differ (the toggle
// bit); a status that repeats means the chip is not erasing. The bar sweeps
// down from full, one step per poll, empty at the 1000th and full again at the
// next, since the erase gives no measure of progress.
bool awaitErase(Frontend& fe, unsigned char chip) {
  const double deadline = monotonicSeconds() + CHIP_ERASE_TIMEOUT_SECONDS;
  unsigned char previous = 0;
  unsigned long left = ERASE_SWEEP_STEPS;
  for (;;) {
    const unsigned char status = read_byte(0, chip);
    left = left > 0 ? left - 1 : ERASE_SWEEP_STEPS;
    if (status == previous) break;
    fe.progressSet(left);
    fe.handleEvents();
    if (status & ERASE_DONE_BIT) return true;
    if (monotonicSeconds() >= deadline) break;
    previous = status;
  }
  printWindow("Not able to erase chip %d!", chip);
  return false;
}

bool eraseAndWait(Frontend& fe, bool chip0, bool chip1) {
  if (chip0 || chip1) erase_cart(chip0 && chip1 ? 2 : chip0 ? 0 : 1, 0);
  if (chip0 && !awaitErase(fe, 0)) return false;
  return !chip1 || awaitErase(fe, 1);
}

// False, after "Not able to erase chip %d!", when a chip did not finish, or
// after a cancel before the erase.
bool eraseForFlash(Frontend& fe, unsigned int writeLength, const char* path) {
  fe.progressOpen("Erasing Cartridge", ERASE_SWEEP_STEPS, Frontend::Unit::Steps);
  if (cancelledBeforeErase(fe)) {
    fe.progressClose();
    return false;
  }
  // Once sent, an erase cannot be stopped: the polls do not look at Cancel.
  const bool erased = eraseAndWait(fe, skipChip != 0, writeLength > CHIP_SPAN && skipChip != 1);
  fe.progressClose();
  if (!erased) adviseFlashAgain(path);
  return erased;
}

constexpr RomSizeLines SIZE_LINES = {"larger than the flash size of %d bytes.",
                                     "smaller than the flash size of %d bytes."};

// Nothing to write must not cost the cartridge its contents.
bool refuseNothingToWrite(unsigned int flashSize) {
  printWindow("");
  printWindow(flashSize == 0 ? "Flashing refused: no cartridge to write to. Nothing was erased."
                             : "Flashing refused: the ROM file is empty. Nothing was erased.");
  printWindow("");
  return false;
}

// A chip erase leaves protected blocks as they are and takes every other
// block, the save data of a game cartridge among them; the write would then
// be refused at its first byte. So a write that would reach a protected block
// is refused before anything is erased. Needs a detection with the
// protection map.
bool refuseProtectedBlocks(unsigned int writeLength) {
  for (unsigned char chip = 0; chip < 2; ++chip) {
    if (chip == skipChip) continue;
    const unsigned char blocks = blocksOfChip(chip);
    for (unsigned char block = 0; block < blocks; ++block) {
      if (blockNumToAddr(chip, block) >= writeLength) break;
      if (!G_prot[chip * BLOCKS_PER_CHIP + block]) continue;
      refuseProtectedBlock(chip, block);
      return true;
    }
  }
  return false;
}

// The end check: written only when every byte went out and nobody cancelled.
bool report(Frontend& fe, const FlashRun& run, bool reachedEnd, std::time_t start) {
  if (!reachedEnd || run.offset < run.writeLength || !fe.progressShown()) {
    printWindow("Flashing aborted. Cart status unknown.");
    return false;
  }
  printWindow("Wrote %d bytes in %d seconds", static_cast<int>(run.offset),
              static_cast<int>(std::time(nullptr) - start));
  return true;
}

bool writePhase(Frontend& fe, FlashRun& run, WriteMode mode, const char* path, std::time_t start) {
  fe.progressOpen("Writing Cartridge", run.writeLength, Frontend::Unit::Bytes);
  printWindow("Flashing '%s'", displayName(path));
  const double writeStart = monotonicSeconds();
  announceWriteMode(mode);
  const bool reachedEnd = runWriteMode(run, mode, write_N);
  const bool written = report(fe, run, reachedEnd, start);
  if (written) logTransferRate("Write", run.offset, monotonicSeconds() - writeStart);
  if (!written) adviseFlashAgain(path);
  fe.progressClose();
  return written;
}

// Done only once what was written reads back as the file, unless the user
// chose not to read back.
bool readBackPhase(Frontend& fe, const FlashJob& job) {
  const ReadBack result =
      job.readBack ? readBackFlash(fe, job.rom, {writtenStretch(job.writeLength)}, job.writeLength)
                   : ReadBack::NotReadBack;
  return endFlash(result, job);
}

// The ROM's bytes to write, all in memory before anything is erased: a file
// that cannot be read whole must not leave the cartridge erased.
bool readRom(std::FILE* file, const char* path, unsigned int writeLength,
             std::vector<unsigned char>* rom) {
  std::string reason;
  if (readInputFile(file, writeLength, rom, &reason)) return true;
  printWindow("Failed to read '%s'", path);
  printWindow("%s", reason.c_str());
  printWindow("Flashing refused. Nothing was erased.");
  return false;
}

// What the user is asked before anything is erased: the cartridge as
// detected and the file.
std::string flashQuestion(const char* path, unsigned char totalMbit) {
  return "Erase the cartridge ('" + printableText(trimmedRomName(G_cartRomName)) + "', " +
         std::to_string(totalMbit) + " Mbit) and write '" + displayName(path) + "'?";
}

bool flashFile(Frontend& fe, std::FILE* file, const char* path, const OperationOptions& options) {
  const unsigned int romSize = inputFileSize(file);
  unsigned char totalMbit = 0;
  // Sizes and codes made up from failed reads must not decide what is erased;
  // the protection map, read quietly, tells whether the cartridge may be erased.
  if (!detectCartForOperation(fe, &totalMbit, true, false, CartReport::SizeAndName)) return false;
  const std::time_t start = std::time(nullptr);
  const unsigned int flashSize = static_cast<unsigned int>(totalMbit) << MBIT_SHIFT;
  const unsigned int writeLength = compareRomSize(romSize, flashSize, SIZE_LINES);
  if (writeLength == 0) return refuseNothingToWrite(flashSize);
  std::vector<unsigned char> rom;
  if (!readRom(file, path, writeLength, &rom)) return false;
  const Frontend::FlashChoice choice = fe.chooseFlash(
      flashQuestion(path, totalMbit),
      options.changedOnly ? Frontend::FlashChoice::ChangedOnly : Frontend::FlashChoice::WriteAll);
  if (choice == Frontend::FlashChoice::Cancel) {
    sayCancelledBeforeErase();
    return false;
  }
  const bool changedOnly = choice == Frontend::FlashChoice::ChangedOnly;
  // A changed-only flash refuses only the protected blocks it would erase.
  if (!changedOnly && refuseProtectedBlocks(writeLength)) return false;

  const unsigned char turbo = decideTurboMode();
  // Checked before the erase: a setting that cannot be written with must not
  // leave the cartridge erased.
  const WriteMode mode = chooseWriteMode(write_N, turbo);
  if (mode == WriteMode::Invalid) {
    printWindow("ERROR write_N=%d should be from 1 to 32 or a multiple of 64",
                static_cast<int>(write_N));
    return false;
  }
  // 0xFF past the cartridge's end is padding: the file fits.
  const unsigned int fileSize = romSize - logPaddingPastEnd(file, romSize, flashSize);
  const FlashJob job = {path, rom.data(), writeLength, fileSize, mode, turbo, options.readBack};
  if (changedOnly) return flashChangedBlocks(fe, job);
  if (!eraseForFlash(fe, writeLength, path)) return false;
  FlashRun run(fe, rom.data(), writeLength, turbo);
  return writePhase(fe, run, mode, path, start) && readBackPhase(fe, job);
}

}  // namespace

Outcome flashRom(Frontend& fe, const OperationOptions& options) {
  const std::string path =
      chooseFileOrSay(fe, "Load a ROM", ROM_FILE_PATTERN, Frontend::FileMode::Existing);
  if (path.empty()) return Outcome::Failed;
  std::string reason;
  std::FILE* file = openInputFile(path.c_str(), &reason);
  if (!file) {
    printWindow("Failed to open '%s'", path.c_str());
    printWindow("%s", reason.c_str());
    return Outcome::Failed;
  }
  // What is about to be flashed, before the cartridge is touched.
  const bool done = reportRomBeforeFlash(file, path, options.refuseUnlicensedRom) &&
                    flashFile(fe, file, path.c_str(), options);
  std::fclose(file);
  return doneIf(done);
}
