#include "ops/flash_rom.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "cart/settings.h"
#include "link/log.h"
#include "ops/cart_detection.h"
#include "ops/chip_blocks.h"
#include "ops/flash_erase.h"
#include "ops/flash_readback.h"
#include "ops/flash_run.h"
#include "ops/flash_write_mode.h"
#include "ops/input_file.h"
#include "ops/image_report.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/turbo_decision.h"

namespace {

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

bool writePhase(Frontend& fe, FlashRun& run, WriteMode mode, const char* path,
                std::time_t start) {
  fe.progressOpen("Writing Cartridge");
  fe.progressSet(0);
  printWindow("Flashing '%s'", displayName(path));
  const bool reachedEnd = runWriteMode(run, mode, write_N);
  const bool written = report(fe, run, reachedEnd, start);
  fe.progressClose();
  return written;
}

// Done only once what was written reads back as the file, unless the user
// chose not to read back.
bool readBackPhase(Frontend& fe, const FlashRun& run) {
  if (!G_flashReadBack) {
    printWindow("Flashing done.");
    printWindow("Not read back: the cartridge was not compared with the file.");
    return true;
  }
  const ReadBack result = readBackFlash(fe, run.rom, run.writeLength);
  if (result == ReadBack::Failed) return false;
  printWindow("Flashing done.");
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

bool flashFile(Frontend& fe, std::FILE* file, const char* path) {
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
  return writePhase(fe, run, mode, path, start) && readBackPhase(fe, run);
}

}  // namespace

bool flashRom(Frontend& fe) {
  const std::string path =
      fe.chooseFile("Load a ROM", ROM_FILE_PATTERN, Frontend::FileMode::Existing, nullptr);
  if (path.empty()) {
    printWindow("No file selected.");
    return false;
  }
  std::string reason;
  std::FILE* file = openInputFile(path.c_str(), &reason);
  if (!file) {
    printWindow("Failed to open '%s'", path.c_str());
    printWindow("%s", reason.c_str());
    return false;
  }
  // What is about to be flashed, before the cartridge is touched.
  const bool done = reportRomBeforeFlash(path) && flashFile(fe, file, path.c_str());
  std::fclose(file);
  return done;
}
