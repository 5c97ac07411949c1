#include "ops/verify_rom.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/cart_detection.h"
#include "ops/image_report.h"
#include "ops/path_names.h"
#include "ops/progress_fraction.h"
#include "ops/rom_file.h"

namespace {

enum class End {
  Walked,    // every block compared, or the user cancelled
  Mismatch,  // a protected block differed
  Stopped,   // the file ended or a read failed: no timing line
};

struct Walk {
  Frontend& fe;
  std::FILE* file;
  unsigned int progressTotal;
  unsigned int offset = 0;  // bytes compared so far; the file offset of the next request
  float fraction = 0.0f;
  bool unprotectedDiffered = false;
  unsigned char fileBuf[ROM_READ_BYTES] = {};
  unsigned char cartBuf[ROM_READ_BYTES] = {};
};

// Requests shrink towards the end of a block: 8192 bytes while 16 KiB or more
// remain, then about half of the rest, down to single packets.
unsigned char requestPackets(unsigned long long remaining) {
  if (remaining >= 2ull * ROM_READ_BYTES) return ROM_READ_PACKETS;
  if (remaining >= 128) return static_cast<unsigned char>(remaining >> 7);
  return 1;
}

// The blocks that make up the chip's own size. Block numbers past a small
// chip's end alias its top block, so walking them would compare the file
// against bytes the chip does not have.
unsigned char blocksOfChip(unsigned char chip) {
  const unsigned long long chipBytes = static_cast<unsigned long long>(G_chipSize[chip])
                                       << MBIT_SHIFT;
  unsigned long long covered = 0;
  unsigned char blocks = 0;
  while (blocks < BLOCKS_PER_CHIP && covered < chipBytes) covered += blockSize(blocks++);
  return blocks;
}

void reportMismatches(const Walk& w, unsigned int len) {
  for (unsigned int i = 0; i < len; ++i) {
    if (w.fileBuf[i] == w.cartBuf[i]) continue;
    printWindow("Mismatch at 0x%06X: file=0x%02X cart=0x%02X", w.offset + i, w.fileBuf[i],
                w.cartBuf[i]);
  }
}

// One request: the file's bytes, the cartridge's bytes, the comparison.
End compareRequest(Walk& w, unsigned char chip, unsigned char block, unsigned char packets) {
  const unsigned int len = packets * 64u;
  const std::size_t got = std::fread(w.fileBuf, 1, len, w.file);
  if (got < len) {
    printWindow("End of file reached at addr 0x%06X", static_cast<unsigned int>(w.offset + got));
    printWindow("No differences found, but cart was larger than file");
    return End::Stopped;
  }
  if (!read_64xN_bytes(w.cartBuf, w.offset & CHIP_OFFSET_MASK, chip, packets)) {
    printWindow("Wut?! usb recv error..");
    return End::Stopped;
  }
  if (std::memcmp(w.fileBuf, w.cartBuf, len) != 0) {
    if (G_prot[chip * BLOCKS_PER_CHIP + block] == 1) {
      reportMismatches(w, len);
      printWindow("Verification failed in chip %d, block %d.", chip, block);
      return End::Mismatch;
    }
    w.unprotectedDiffered = true;
  }
  w.offset += len;
  return End::Walked;
}

End walkBlock(Walk& w, unsigned char chip, unsigned char block) {
  unsigned long long remaining = blockSize(block);
  while (remaining > 0) {
    w.fe.progressSet(w.fraction);
    w.fe.handleEvents();
    const unsigned char packets = requestPackets(remaining);
    const End end = compareRequest(w, chip, block, packets);
    if (end != End::Walked) return end;
    remaining -= packets * 64u;
    w.fraction = progressFraction(w.offset, w.progressTotal);
    if (remaining > 0 && !w.fe.progressShown()) break;
  }
  return End::Walked;
}

End walkCart(Walk& w) {
  for (unsigned char chip = 0; chip < 2; ++chip) {
    if (G_chipSize[chip] == 0) continue;
    const unsigned char blocks = blocksOfChip(chip);
    for (unsigned char block = 0; block < blocks; ++block) {
      if (!w.fe.progressShown()) return End::Walked;
      const End end = walkBlock(w, chip, block);
      if (end != End::Walked) return end;
    }
  }
  return End::Walked;
}

unsigned int fileSize(std::FILE* file) {
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  return static_cast<unsigned int>(size);
}

// The size lines; returns what the bar counts towards.
unsigned int compareSizes(unsigned int romSize, unsigned int flashSize) {
  if (flashSize < romSize) {
    printWindow("Warning! ROM size of %d bytes is", static_cast<int>(romSize));
    printWindow(" is larger than the flash size of %d bytes.", static_cast<int>(flashSize));
    return flashSize;
  }
  if (flashSize > romSize) {
    printWindow("ROM size of %d bytes is", static_cast<int>(romSize));
    printWindow(" smaller than the flash size of %d bytes.", static_cast<int>(flashSize));
    return romSize;
  }
  return flashSize;
}

// The closing lines after a walk that was not stopped early; true when it
// passed.
bool reportWalk(Walk& w, End end, std::time_t start) {
  bool passed = end == End::Walked;
  if (end == End::Walked) {
    if (!w.fe.progressShown()) {
      printWindow("Verifying cancelled.");
      passed = false;
    }
    if (w.unprotectedDiffered) {
      printWindow("Unprotected blocks differed,");
      printWindow(" but protected blocks verified good.");
      printWindow("This may be due to changes in savegame data.");
    }
  }
  printWindow("Verified %d bytes in %d seconds.", static_cast<int>(w.offset),
              static_cast<int>(std::time(nullptr) - start));
  return passed && w.offset > 0;
}

bool verifyFile(Frontend& fe, std::FILE* file, const char* name) {
  const unsigned int romSize = fileSize(file);
  unsigned char totalMbit = 0;
  if (!detectCartForOperation(&totalMbit, true, false)) return false;
  const unsigned int flashSize = static_cast<unsigned int>(totalMbit) << MBIT_SHIFT;
  const std::time_t start = std::time(nullptr);
  Walk w{fe, file, compareSizes(romSize, flashSize)};
  printWindow("Verifying '%s'", name);
  fe.progressOpen("Verifying a ROM");
  fe.progressSet(0.0f);
  const End end = walkCart(w);
  const bool passed = end != End::Stopped && reportWalk(w, end, start);
  fe.progressClose();
  return passed;
}

}  // namespace

bool verifyRom(Frontend& fe) {
  const std::string path =
      fe.chooseFile("Verify a ROM", ROM_FILE_PATTERN, Frontend::FileMode::Existing, nullptr);
  if (path.empty()) {
    printWindow("No file selected.");
    return false;
  }
  const char* name = displayName(path.c_str());
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    printWindow("Failed to open '%s'", name);
    return false;
  }
  const bool passed = verifyFile(fe, file, name);
  std::fclose(file);
  reportFileSums(path);
  return passed;
}
