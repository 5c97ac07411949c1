#include "ops/verify_rom.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "cart/clock.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/packets.h"
#include "link/transfers.h"
#include "ops/cart_detection.h"
#include "ops/image_report.h"
#include "ops/input_file.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/transfer_rate.h"

namespace {

enum class End {
  Walked,     // every block compared, or the user cancelled
  Mismatch,   // a block differed that may not
  FileEnded,  // the file ended before the cartridge, every byte of it compared: no timing line
  Stopped,    // a read failed: no timing line
};

struct Walk {
  Frontend& fe;
  std::FILE* file;
  unsigned int progressTotal;
  // Only a cartridge with protected blocks keeps save data apart from its
  // game: on any other (every flash cartridge) a difference anywhere means
  // the file is not what the cartridge holds.
  bool savesApart;
  bool fileLarger;          // the walk can only reach the file's first part
  unsigned int offset = 0;  // bytes compared so far; the file offset of the next request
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

void reportMismatches(const Walk& w, unsigned int len) {
  for (unsigned int i = 0; i < len; ++i) {
    if (w.fileBuf[i] == w.cartBuf[i]) continue;
    printWindow("Mismatch at 0x%06X: file=0x%02X cart=0x%02X", w.offset + i, w.fileBuf[i],
                w.cartBuf[i]);
  }
}

// The cartridge's bytes of one request, compared with the first `len` bytes
// of the file's.
End compareBytes(Walk& w, unsigned char chip, unsigned char block, unsigned char packets,
                 unsigned int len) {
  if (!read_64xN_bytes(w.cartBuf, chipOffsetOf(w.offset), chip, packets)) {
    printWindow("Wut?! usb recv error..");
    printWindow("Verification stopped: the cartridge could not be read.");
    return End::Stopped;
  }
  if (std::memcmp(w.fileBuf, w.cartBuf, len) != 0) {
    if (G_prot[chip * BLOCKS_PER_CHIP + block] == 1 || !w.savesApart) {
      reportMismatches(w, len);
      printWindow("Verification failed in chip %d, block %d.", chip, block);
      return End::Mismatch;
    }
    w.unprotectedDiffered = true;
  }
  w.offset += len;
  return End::Walked;
}

// One request: the file's bytes, the cartridge's bytes, the comparison. The
// file's last bytes are compared too, however few, before its end is said.
End compareRequest(Walk& w, unsigned char chip, unsigned char block, unsigned char packets) {
  const unsigned int len = packets * PACKET_SIZE;
  const auto got = static_cast<unsigned int>(std::fread(w.fileBuf, 1, len, w.file));
  if (got == len) return compareBytes(w, chip, block, packets, len);
  if (got > 0) {
    const End end = compareBytes(w, chip, block, packets, got);
    if (end != End::Walked) return end;
  }
  printWindow("End of file reached at addr 0x%06X", w.offset);
  printWindow(w.unprotectedDiffered
                  ? "Differences found in unprotected blocks; the cart was larger than the file"
                  : "No differences found, but cart was larger than file");
  return End::FileEnded;
}

End walkBlock(Walk& w, unsigned char chip, unsigned char block) {
  unsigned long long remaining = blockSize(block);
  while (remaining > 0) {
    w.fe.progressSet(w.offset);
    w.fe.handleEvents();
    const unsigned char packets = requestPackets(remaining);
    const End end = compareRequest(w, chip, block, packets);
    if (end != End::Walked) return end;
    remaining -= packets * PACKET_SIZE;
    if (remaining > 0 && !w.fe.progressShown()) break;
  }
  return End::Walked;
}

bool hasProtectedBlock() {
  for (unsigned char chip = 0; chip < 2; ++chip)
    for (unsigned char block = 0; block < blocksOfChip(chip); ++block)
      if (G_prot[chip * BLOCKS_PER_CHIP + block] == 1) return true;
  return false;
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

// The file ended inside the cartridge: the cartridge holds it (its save
// blocks aside, when those differed), and what lies beyond was not compared.
// An empty file proves nothing.
Outcome reportFileEnd(const Walk& w, unsigned int flashSize) {
  if (w.offset == 0) return Outcome::Failed;
  printWindow("The cartridge's last %u bytes, past the file's end, were not compared.",
              flashSize - w.offset);
  return w.unprotectedDiffered ? Outcome::SaveDataDiffers : Outcome::Done;
}

constexpr RomSizeLines SIZE_LINES = {" is larger than the flash size of %d bytes.",
                                     " smaller than the flash size of %d bytes."};

// The closing lines after a walk that was not stopped early. Only a walk that
// compared the whole cartridge (or the whole file) says "Verified"; a
// mismatch, a cancel or a walk over no chip gives the byte count otherwise.
Outcome reportWalk(Walk& w, End end, std::time_t start, double walkStart) {
  Outcome result = end == End::Walked && w.offset > 0 ? Outcome::Done : Outcome::Failed;
  if (end == End::Walked) {
    if (!w.fe.progressShown()) {
      printWindow("Verifying cancelled.");
      result = Outcome::Failed;
    }
    if (w.unprotectedDiffered) {
      printWindow("Unprotected blocks differed,");
      printWindow(" but protected blocks verified good.");
      printWindow("This may be due to changes in savegame data.");
      if (result == Outcome::Done) result = Outcome::SaveDataDiffers;
    }
  }
  if (result != Outcome::Failed && w.fileLarger) result = Outcome::FileLarger;
  const int seconds = static_cast<int>(std::time(nullptr) - start);
  if (result == Outcome::Failed)
    printWindow("Compared %d bytes in %d seconds.", static_cast<int>(w.offset), seconds);
  else printWindow("Verified %d bytes in %d seconds.", static_cast<int>(w.offset), seconds);
  logTransferRate("Verify", w.offset, monotonicSeconds() - walkStart);
  return result;
}

Outcome verifyFile(Frontend& fe, std::FILE* file, const char* name) {
  const unsigned int romSize = inputFileSize(file);
  unsigned char totalMbit = 0;
  if (!detectCartForOperation(fe, &totalMbit, true, false)) return Outcome::Failed;
  const unsigned int flashSize = static_cast<unsigned int>(totalMbit) << MBIT_SHIFT;
  const std::time_t start = std::time(nullptr);
  const unsigned int progressTotal = compareRomSize(romSize, flashSize, SIZE_LINES);
  // 0xFF past the cartridge's end is padding, as Flash ROM takes it.
  const bool fileLarger = romSize > flashSize && logPaddingPastEnd(file, romSize, flashSize) == 0;
  Walk w{fe, file, progressTotal, hasProtectedBlock(), fileLarger};
  printWindow("Verifying '%s'", name);
  fe.progressOpen("Verifying a ROM", progressTotal, Frontend::Unit::Bytes);
  const double walkStart = monotonicSeconds();
  const End end = walkCart(w);
  Outcome result = Outcome::Failed;
  if (end == End::FileEnded) result = reportFileEnd(w, flashSize);
  else if (end != End::Stopped) result = reportWalk(w, end, start, walkStart);
  fe.progressClose();
  return result;
}

}  // namespace

Outcome verifyRom(Frontend& fe, const OperationOptions&) {
  const std::string path =
      chooseFileOrSay(fe, "Verify a ROM", ROM_FILE_PATTERN, Frontend::FileMode::Existing);
  if (path.empty()) return Outcome::Failed;
  const char* name = displayName(path.c_str());
  std::string reason;
  std::FILE* file = openInputFile(path.c_str(), &reason);
  if (!file) {
    printWindow("Failed to open '%s'", name);
    printWindow("%s", reason.c_str());
    return Outcome::Failed;
  }
  const Outcome result = verifyFile(fe, file, name);
  reportFileSums(file, path);
  std::fclose(file);
  return result;
}
