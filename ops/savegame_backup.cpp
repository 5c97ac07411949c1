/*
 * Copies the unprotected flash blocks of a cartridge into a save-game file. The file is chosen
 * first, then the cartridge is detected, and the protection flags in G_prot decide which blocks
 * are counted and later written. Counting and writing must use the same test, because the header
 * with the count goes out before the blocks. A failure or a stop request on the way leaves the
 * output uncommitted and the outcome Failed.
 */
#include "ops/savegame_backup.h"

#include <cstdio>
#include <string>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "link/packets.h"
#include "link/transfers.h"
#include "ops/cart_detection.h"
#include "ops/output_file.h"
#include "ops/savegame_file.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

constexpr int NAME_TRIES = 100;
constexpr int RANDOM_CHARS = 6;
constexpr char NAME_CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

// The name comes back without `dir`, although it is looked up there.
std::string proposeSaveGameName(const std::string& dir, const RandomSource& random) {
  for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
    std::string name = "savegame-";
    // sizeof counts the closing null, so one is taken off: 63 - 1 = 62 characters, indexes 0 to
    // 61.
    for (int i = 0; i < RANDOM_CHARS; ++i) name += NAME_CHARS[random() % (sizeof NAME_CHARS - 1)];
    name += ".ngf";
    if (pathCertainlyAbsent(dir + PATH_SEPARATOR + name)) return name;
  }
  return std::string();
}

std::string proposeSaveGameName() { return proposeSaveGameName(".", systemRandom); }

namespace {

// The flags of both chips lie in one array, chip 0's first; 0 marks an unprotected block. They
// must describe the cartridge at hand, so detection has to run before this is asked.
bool isSaved(unsigned char chip, unsigned char block) {
  return G_prot[chip * BLOCKS_PER_CHIP + block] == 0;
}

// The header's count; its `len` still without the block headers, as logged.
SaveGameHeader countBlocks() {
  // Goes block by block across both chips, unlike writeContents, which finishes chip 0 first. Only
  // the count and the sum come out of it, so the order does not matter here.
  SaveGameHeader header;
  for (unsigned char b = 0; b < BLOCKS_PER_CHIP; ++b) {
    for (unsigned char chip = 0; chip < 2; ++chip) {
      if (!isSaved(chip, b)) continue;
      ++header.numBlocks;
      header.len += blockSize(b);
    }
  }
  return header;
}

// Chip 1's messages end with a full stop, chip 0's do not.
void shortWrite(unsigned char chip, std::size_t written, std::size_t expected) {
  printWindow("save-game: wrote %d, but exptected %d bytes%s", static_cast<int>(written),
              static_cast<int>(expected), chip ? "." : "");
}

// The terminal's Ctrl-C, tested before every read and once after the last.
bool stopped(Frontend& fe) {
  if (!fe.stopRequested()) return false;
  printWindow("Save-game backup cancelled.");
  return true;
}

// Files one block as its header and then its data, read a packet at a time. False means that a
// line was logged and the file is incomplete.
bool writeBlock(Frontend& fe, std::FILE* file, unsigned char chip, unsigned char block) {
  SaveBlockHeader bh;
  const unsigned long start = static_cast<unsigned long>(blockNumToAddr(chip, block));
  bh.ngpcAddr = cartToConsoleAddr(start);
  bh.len = blockSize(block);
  unsigned char raw[SAVEGAME_HEADER_SIZE];
  encodeBlockHeader(bh, raw);
  const std::size_t n = std::fwrite(raw, 1, sizeof raw, file);
  if (n != sizeof raw) {
    shortWrite(chip, n, sizeof raw);
    return false;
  }
  unsigned char packet[PACKET_SIZE];
  std::size_t sum = 0;
  // `a` is a cartridge address, while the read wants the chip and the offset within it, hence
  // chipOffsetOf.
  for (unsigned long a = start; a < start + bh.len; a += PACKET_SIZE) {
    if (stopped(fe)) return false;
    // A failed read would leave stale bytes in the packet: never file them.
    if (!read_64xN_bytes(packet, chipOffsetOf(a), chip, 1)) {
      printWindow("backupCartSaveGame: reading the cartridge at 0x%06lX failed", a);
      return false;
    }
    // The last packet may reach past the block, so only the bytes still due are filed: a block of
    // two and a half packets writes two whole ones and a half.
    const unsigned long due = start + bh.len - a;
    sum += std::fwrite(packet, 1, due < PACKET_SIZE ? due : PACKET_SIZE, file);
  }
  // A short write does not end the loop; it shows up here as a sum that falls short.
  if (sum != bh.len) {
    shortWrite(chip, sum, bh.len);
    return false;
  }
  return true;
}

bool writeContents(Frontend& fe, std::FILE* file, const SaveGameHeader& header) {
  unsigned char raw[SAVEGAME_HEADER_SIZE];
  encodeFileHeader(header, raw);
  const std::size_t n = std::fwrite(raw, 1, sizeof raw, file);
  if (n != sizeof raw) {
    printWindow("backupCartSaveGame: wrote %d, but exptected %d bytes", static_cast<int>(n),
                static_cast<int>(sizeof raw));
    return false;
  }
  for (unsigned char chip = 0; chip < 2; ++chip)
    for (unsigned char b = 0; b < BLOCKS_PER_CHIP; ++b)
      if (isSaved(chip, b) && !writeBlock(fe, file, chip, b)) return false;
  // Catches a stop asked for during the last read, which no later read would notice.
  return !stopped(fe);
}

// The header is a copy, so the length grows here without changing the caller's: three blocks add 3
// * 16 = 48 bytes for their headers.
bool writeBackup(Frontend& fe, const std::string& path, SaveGameHeader header) {
  OutputFile out;
  std::string reason;
  if (!out.open(path, &reason)) {
    printWindow("Couldn't open '%s'", path.c_str());
    printWindow("%s", reason.c_str());
    return false;
  }
  header.len += SAVEGAME_HEADER_SIZE * header.numBlocks;
  bool complete = writeContents(fe, out.stream(), header);
  // Buffered bytes reach the disk only here: a full disk shows up now.
  if (complete && !out.commit()) {
    printWindow("backupCartSaveGame: couldn't finish writing '%s'", path.c_str());
    complete = false;
  }
  // Success is logged only after the commit, so a failure there cannot follow a line that says
  // done.
  if (complete) {
    printWindow("Save-game backup done.");
    out.sayIfReplaced();
  }
  return complete;
}

}  // namespace

Outcome backupSaveGame(Frontend& fe, const OperationOptions&) {
  const std::string proposed = proposeSaveGameName();
  // With no free name the chooser gets null rather than an empty preset. An empty path ends the
  // operation before the cartridge is detected.
  const std::string path =
      chooseFileOrSay(fe, "Select file for save-game backup", SAVEGAME_PATTERN,
                      Frontend::FileMode::Create, proposed.empty() ? nullptr : proposed.c_str());
  if (path.empty()) return Outcome::Failed;
  unsigned char totalMbit = 0;
  if (!detectCartForOperation(fe, &totalMbit, true, false)) return Outcome::Failed;
  if (isSolvaneCart()) {
    printWindow("");
    printWindow("Can't backup savegame from flash cart!");
    printWindow("  Back up entire game instead!");
    printWindow("");
    return Outcome::Failed;
  }
  // This detection is not certain, so it only warns and the backup goes on, whereas the cartridge
  // recognised above is refused.
  if (mayBeBungFlashCart()) {
    printWindow("");
    printWindow("WARNING: This may be a Bung flash cart.");
    printWindow("  SaveGame backup will not work flash carts!");
    printWindow("");
  }
  const SaveGameHeader header = countBlocks();
  printWindow("version=0x%X blocks=0x%X len=0x%X", header.version, header.numBlocks,
              static_cast<unsigned int>(header.len));
  // Tested before the output is opened, so a cartridge with nothing to save never touches the
  // chosen file.
  if (header.numBlocks == 0) {
    printWindow("No unprotected blocks to save!");
    return Outcome::Failed;
  }
  return doneIf(writeBackup(fe, path, header));
}
