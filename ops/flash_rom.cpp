#include "ops/flash_rom.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/erase.h"
#include "cart/settings.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/cart_detection.h"
#include "ops/cart_read.h"
#include "ops/flash_write_modes.h"
#include "ops/image_report.h"
#include "ops/input_file.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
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
    fe.progressSet(left, ERASE_SWEEP_STEPS);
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

// The last point at which a cancel costs the cartridge nothing. A cancel
// asked for earlier (the terminal's Ctrl-C during detection) is seen here too.
bool cancelledBeforeErase(Frontend& fe) {
  fe.handleEvents();
  if (fe.progressShown()) return false;
  printWindow("");
  printWindow("Flashing cancelled before the erase. Nothing was erased.");
  printWindow("");
  return true;
}

// False, after "Not able to erase chip %d!", when a chip did not finish, or
// after a cancel before the erase.
bool eraseForFlash(Frontend& fe, unsigned int writeLength) {
  fe.progressOpen("Erasing Cartridge", 0);
  fe.progressSet(0, ERASE_SWEEP_STEPS);
  // Once sent, an erase cannot be stopped: the polls do not look at Cancel.
  const bool erased = !cancelledBeforeErase(fe) &&
                      eraseAndWait(fe, skipChip != 0, writeLength > CHIP_SPAN && skipChip != 1);
  fe.progressClose();
  return erased;
}

// The read-back phase: the cartridge is read back and compared with the
// bytes that were written, so that a byte the chip took but did not keep is
// found before the user trusts the cartridge.

// The ROM offsets this run wrote: a skipped chip was left as it was.
struct Stretch {
  unsigned int from;
  unsigned int to;
};

Stretch writtenStretch(unsigned int writeLength) {
  const unsigned int from = skipChip == 0 ? CHIP_SPAN : 0;
  const unsigned int to = skipChip == 1 ? std::min(writeLength, CHIP_SPAN) : writeLength;
  return {from, std::max(from, to)};
}

enum class ReadBack {
  Equal,           // the cartridge holds the file's first writeLength bytes
  ChipEqual,       // Write Processing skipped a chip; the chip written holds its part
  NothingWritten,  // Write Processing skipped every chip the file reached
  Failed,          // a difference, a cancel or a failed read, logged
  NotReadBack,     // the user chose not to read back
};

constexpr const char* NOT_READ_BACK =
    "Not read back: the cartridge was not compared with the file.";

// Reads back ROM offsets 0 to `writeLength` of the chips this run wrote and
// compares them with `rom`, under the progress window "Reading back".
ReadBack readBackFlash(Frontend& fe, const unsigned char* rom, unsigned int writeLength) {
  const Stretch s = writtenStretch(writeLength);
  if (s.from == s.to) return ReadBack::NothingWritten;
  printWindow("Reading back %u bytes to compare with the file.", s.to - s.from);
  fe.progressOpen("Reading back", s.to - s.from);
  fe.progressSet(0, s.to - s.from);
  const double start = monotonicSeconds();
  bool differed = false;
  const bool read = readCart(fe, s.from, s.to, [&](unsigned int offset, const unsigned char* b) {
    differed = !requestMatches(rom, 0, s.to, offset, b);
    return !differed;
  });
  const bool cancelled = !differed && !fe.progressShown();
  fe.progressClose();
  if (differed) {
    printWindow("Flashing failed: the cartridge does not hold the file.");
    return ReadBack::Failed;
  }
  if (!read || cancelled) {
    printWindow(cancelled ? "Read-back cancelled: the cartridge was written but not checked."
                          : "Read-back failed: the cartridge was written but not checked.");
    return ReadBack::Failed;
  }
  logTransferRate("Read-back", s.to - s.from, monotonicSeconds() - start);
  return s.to - s.from == writeLength ? ReadBack::Equal : ReadBack::ChipEqual;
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
      printWindow("");
      printWindow("Flashing refused: the cartridge's blocks are protected (chip %d, block %d).",
                  chip, block);
      printWindow("This is not a flash cartridge. Nothing was erased.");
      printWindow("");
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
  fe.progressOpen("Writing Cartridge", run.writeLength);
  fe.progressSet(0, run.writeLength);
  printWindow("Flashing '%s'", displayName(path));
  const double writeStart = monotonicSeconds();
  const bool reachedEnd = runWriteMode(run, mode, write_N);
  const bool written = report(fe, run, reachedEnd, start);
  if (written) logTransferRate("Write", run.offset, monotonicSeconds() - writeStart);
  fe.progressClose();
  return written;
}

// A file larger than the cartridge: its first part went on, and the
// cartridge is not the file, so the run is no success.
bool reportCartSmaller(const FlashRun& run, unsigned int romSize, bool readBack) {
  if (!readBack) printWindow("%s", NOT_READ_BACK);
  const Stretch s = writtenStretch(run.writeLength);
  const unsigned int left = romSize - run.writeLength;
  const std::string rest =
      left == 1 ? "the last byte of the file was not written"
                : "the last " + std::to_string(left) + " bytes of the file were not written";
  printWindow("%s %u bytes; %s: the cartridge is smaller.",
              readBack ? "Wrote and checked" : "Wrote", s.to - s.from, rest.c_str());
  return false;
}

// Done only once what was written reads back as the file, unless the user
// chose not to read back, and the file was written whole.
bool readBackPhase(Frontend& fe, const FlashRun& run, bool readBack, unsigned int romSize) {
  const ReadBack result =
      readBack ? readBackFlash(fe, run.rom, run.writeLength) : ReadBack::NotReadBack;
  if (result == ReadBack::Failed) return false;
  if (romSize > run.writeLength) return reportCartSmaller(run, romSize, readBack);
  printWindow("Flashing done.");
  if (result == ReadBack::NotReadBack) printWindow("%s", NOT_READ_BACK);
  if (result == ReadBack::Equal) printWindow("The cartridge now equals the file.");
  if (result == ReadBack::ChipEqual)
    printWindow("The chip written now equals its part of the file.");
  if (result == ReadBack::NothingWritten)
    printWindow("Nothing was written, so nothing was read back.");
  return true;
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

bool flashFile(Frontend& fe, std::FILE* file, const char* path, bool readBack) {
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
  if (refuseProtectedBlocks(writeLength)) return false;

  const unsigned char turbo = decideTurboMode();
  // Checked before the erase: a setting that cannot be written with must not
  // leave the cartridge erased.
  const WriteMode mode = chooseWriteMode(write_N, turbo);
  if (mode == WriteMode::Invalid) {
    printWindow("ERROR write_N=%d should be from 1 to 32 or a multiple of 64",
                static_cast<int>(write_N));
    return false;
  }
  if (!eraseForFlash(fe, writeLength)) return false;
  FlashRun run(fe, rom.data(), writeLength, turbo);
  return writePhase(fe, run, mode, path, start) && readBackPhase(fe, run, readBack, romSize);
}

}  // namespace

bool flashRom(Frontend& fe, const OperationOptions& options) {
  const std::string path =
      chooseFileOrSay(fe, "Load a ROM", ROM_FILE_PATTERN, Frontend::FileMode::Existing);
  if (path.empty()) return false;
  std::string reason;
  std::FILE* file = openInputFile(path.c_str(), &reason);
  if (!file) {
    printWindow("Failed to open '%s'", path.c_str());
    printWindow("%s", reason.c_str());
    return false;
  }
  // What is about to be flashed, before the cartridge is touched.
  const bool done = reportRomBeforeFlash(file, path, options.refuseUnlicensedRom) &&
                    flashFile(fe, file, path.c_str(), options.readBack);
  std::fclose(file);
  return done;
}
