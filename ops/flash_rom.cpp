#include "ops/flash_rom.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "cart/settings.h"
#include "link/log.h"
#include "ops/cart_detection.h"
#include "ops/flash_erase.h"
#include "ops/flash_run.h"
#include "ops/flash_write_mode.h"
#include "ops/image_report.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/turbo_decision.h"

namespace {

unsigned int fileSize(std::FILE* file) {
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  // Unknown counts as empty, which is refused; anything past INT_MAX is far
  // larger than any cartridge either way.
  if (size < 0) return 0;
  return size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
}

// The number of bytes to write: all of the ROM, or as much as the flash holds.
unsigned int reconcileSizes(unsigned int romSize, unsigned int flashSize) {
  if (flashSize < romSize) {
    printWindow("Warning! ROM size of %d bytes is", static_cast<int>(romSize));
    printWindow("larger than the flash size of %d bytes.", static_cast<int>(flashSize));
    return flashSize;
  }
  if (flashSize > romSize) {
    printWindow("ROM size of %d bytes is", static_cast<int>(romSize));
    printWindow("smaller than the flash size of %d bytes.", static_cast<int>(flashSize));
  }
  return romSize;
}

// Nothing to write must not cost the cartridge its contents.
bool refuseNothingToWrite(unsigned int flashSize) {
  printWindow("");
  printWindow(flashSize == 0 ? "Flashing refused: no cartridge to write to. Nothing was erased."
                             : "Flashing refused: the ROM file is empty. Nothing was erased.");
  printWindow("");
  return false;
}

// The end check: done only when every byte went out and nobody cancelled.
bool report(Frontend& fe, const FlashRun& run, bool reachedEnd, std::time_t start) {
  if (!reachedEnd || run.offset < run.writeLength || !fe.progressShown()) {
    printWindow("Flashing aborted. Cart status unknown.");
    return false;
  }
  printWindow("Wrote %d bytes in %d seconds", static_cast<int>(run.offset),
              static_cast<int>(std::time(nullptr) - start));
  printWindow("Flashing done.");
  return true;
}

bool writePhase(Frontend& fe, FlashRun& run, WriteMode mode, const char* path,
                std::time_t start) {
  fe.progressOpen("Writing Cartridge");
  fe.progressSet(0);
  printWindow("Flashing '%s'", displayName(path));
  const bool reachedEnd = runWriteMode(run, mode, write_N);
  const bool done = report(fe, run, reachedEnd, start);
  fe.progressClose();
  return done;
}

bool flashFile(Frontend& fe, std::FILE* file, const char* path) {
  const unsigned int romSize = fileSize(file);
  unsigned char totalMbit = 0;
  // Sizes and codes made up from failed reads must not decide what is erased.
  if (!detectCartForOperation(&totalMbit, false, true)) return false;
  const std::time_t start = std::time(nullptr);
  const unsigned int flashSize = static_cast<unsigned int>(totalMbit) << MBIT_SHIFT;
  const unsigned int writeLength = reconcileSizes(romSize, flashSize);
  if (writeLength == 0) return refuseNothingToWrite(flashSize);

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
  FlashRun run(fe, file, writeLength, turbo);
  return writePhase(fe, run, mode, path, start);
}

}  // namespace

bool flashRom(Frontend& fe) {
  const std::string path =
      fe.chooseFile("Load a ROM", ROM_FILE_PATTERN, Frontend::FileMode::Existing, nullptr);
  if (path.empty()) {
    printWindow("No file selected.");
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    printWindow("Failed to open '%s'", path.c_str());
    return false;
  }
  // What is about to be flashed, before the cartridge is touched.
  const bool done = reportRomBeforeFlash(path) && flashFile(fe, file, path.c_str());
  std::fclose(file);
  return done;
}
