/*
 * Turns the bytes of a save-game file into a SaveGame, and packs and unpacks its two header kinds.
 * A stream and a buffer in memory take the same path: file header, then body, then the blocks one
 * by one, where each step relies on the limits the step before has enforced. The accepted blocks
 * point into the SaveGame's own body buffer instead of holding copies. After a refusal the
 * SaveGame may be partly filled, so callers must go by the returned bool.
 */
#include "ops/savegame_file.h"

#include <algorithm>
#include <new>

#include "link/chip_address.h"
#include "link/log.h"
#include "ops/input_file.h"
#include "ops/little_endian.h"

namespace {

constexpr std::uint64_t CHIP0_WINDOW = 0x200000;
constexpr std::uint64_t CHIP1_WINDOW = 0x800000;

unsigned long long ull(std::uint64_t v) { return static_cast<unsigned long long>(v); }

// Both ranges are half-open, so blocks that merely touch do not overlap: one at 0x1000 of 0x100
// bytes leaves 0x1100 free for the next.
bool overlaps(const SaveBlock& a, unsigned long start, std::uint64_t len) {
  return start < a.cartAddr + a.len && a.cartAddr < start + len;
}

// Checks one block header at `pos` of the body and the data it announces.
// On success the block is appended and `pos` moves past its data.
bool takeBlock(SaveGame* save, std::size_t* pos, int number) {
  // This cannot wrap: pos starts at 0 and moves on only by a header and a length already found to
  // lie within the body.
  const std::size_t left = save->bodyLen - *pos;
  if (left < SAVEGAME_HEADER_SIZE) {
    printWindow("restoreSaveGameToCart: block %d of %d: its header runs past the end of the file",
                number, save->header.numBlocks);
    return false;
  }
  const SaveBlockHeader h = decodeBlockHeader(save->body.get() + *pos);
  unsigned long cartAddr = 0;
  if (!consoleToCartAddr(h.ngpcAddr, &cartAddr)) {
    printWindow("restoreSaveGameToCart: invalid blockHeader->NGPCaddr=0x%08llX", ull(h.ngpcAddr));
    return false;
  }
  // Nothing to write, yet the block's flash block would be erased for it.
  if (h.len == 0) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX holds no data", ull(h.ngpcAddr));
    return false;
  }
  // Comparing against the remainder avoids adding to a 64-bit length from the file, which could
  // wrap. With 0x110 bytes left, the 16-byte header leaves room for a len of 0x100 at most.
  if (h.len > left - SAVEGAME_HEADER_SIZE) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX: len=0x%llX runs past the end "
                "of the file",
                ull(h.ngpcAddr), ull(h.len));
    return false;
  }
  const unsigned int offset = chipOffsetOf(cartAddr);
  // Keeps the block within one chip, since a SaveBlock carries a single chip number. An offset
  // 0x10 below CHIP_SPAN allows 0x10 bytes and no more.
  if (h.len > CHIP_SPAN - offset) {
    printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX: len=0x%llX runs past the end "
                "of its address window",
                ull(h.ngpcAddr), ull(h.len));
    return false;
  }
  // A restore erases a flash block once, so a second block over the same bytes would be programmed
  // onto flash that is no longer erased. At most 70 blocks get here, which keeps comparing every
  // pair cheap.
  for (const SaveBlock& earlier : save->blocks) {
    if (overlaps(earlier, cartAddr, h.len)) {
      printWindow("restoreSaveGameToCart: block at NGPCaddr=0x%08llX overlaps the block at "
                  "NGPCaddr=0x%08llX",
                  ull(h.ngpcAddr), ull(earlier.ngpcAddr));
      return false;
    }
  }
  SaveBlock block;
  block.ngpcAddr = h.ngpcAddr;
  block.cartAddr = cartAddr;
  block.chip = chipOfAddress(cartAddr);
  block.chipOffset = offset;
  // Not owned: the pointer is valid only as long as the SaveGame's body buffer lives.
  block.data = save->body.get() + *pos + SAVEGAME_HEADER_SIZE;
  block.len = static_cast<std::size_t>(h.len);
  save->blocks.push_back(block);
  *pos += SAVEGAME_HEADER_SIZE + block.len;
  return true;
}

// The file header's `len` before anything is allocated for it.
bool checkLength(const SaveGameHeader& h, const char* name) {
  // allocateBody subtracts the header size from len, which would wrap for anything under 16.
  // Exactly 16 is accepted and means an empty body.
  if (h.len < SAVEGAME_HEADER_SIZE) {
    printWindow("restoreSaveGameToCart: Bad NGF file '%s': len=0x%llX is shorter than its header",
                name, ull(h.len));
    return false;
  }
  if (h.len > SAVEGAME_MAX_LEN) {
    printWindow("restoreSaveGameToCart: Bad NGF file '%s': len=0x%llX is too large for a "
                "save-game",
                name, ull(h.len));
    return false;
  }
  return true;
}

// Call only after checkLength has accepted the header, as both the subtraction and the size of the
// allocation depend on it.
bool allocateBody(SaveGame* save) {
  save->bodyLen = static_cast<std::size_t>(save->header.len - SAVEGAME_HEADER_SIZE);
  // One byte at least, so that an empty body still has a valid pointer.
  save->body.reset(new (std::nothrow) unsigned char[save->bodyLen + 1]);
  if (save->body) return true;
  printWindow("restoreSaveGameToCart: can't malloc %d bytes", static_cast<int>(save->bodyLen));
  return false;
}

bool bodyComplete(std::size_t got, const SaveGame& save) {
  if (got == save.bodyLen) return true;
  printWindow("restoreSaveGameToCart: read 0x%X, but exptected 0x%X bytes",
              static_cast<unsigned int>(got), static_cast<unsigned int>(save.bodyLen));
  return false;
}

// For an empty body fread is asked for 0 bytes and returns 0, which bodyComplete accepts.
bool readBody(std::FILE* file, SaveGame* save) {
  if (!allocateBody(save)) return false;
  return bodyComplete(std::fread(save->body.get(), 1, save->bodyLen, file), *save);
}

// Fills save->header even when it refuses the file.
bool checkHeader(const unsigned char raw[SAVEGAME_HEADER_SIZE], const char* name, SaveGame* save) {
  save->header = decodeFileHeader(raw);
  if (save->header.version != SAVEGAME_VERSION) {
    printWindow("restoreSaveGameToCart: Bad NGF file version '%s' 0x%X\n", name,
                save->header.version);
    return false;
  }
  // The count first: a file of too many blocks is likely too long as well,
  // and the count is what is wrong with it.
  return saveGameCountFits(save->header.numBlocks, SAVEGAME_MAX_BLOCKS) &&
         checkLength(save->header, name);
}

// The header's count drives the loop, not the bytes that remain. A count of 0 gives a save without
// blocks, and checkHeader has capped the count at 70 before the reserve.
bool takeBlocks(SaveGame* save) {
  save->blocks.reserve(save->header.numBlocks);
  std::size_t pos = 0;
  for (int k = 1; k <= save->header.numBlocks; ++k)
    if (!takeBlock(save, &pos, k)) return false;
  return true;
}

}  // namespace

// Version at byte 0, block count at 2, four reserved bytes at 4, length at 8.
void encodeFileHeader(const SaveGameHeader& header, unsigned char out[SAVEGAME_HEADER_SIZE]) {
  putLE(out, header.version, 2);
  putLE(out + 2, header.numBlocks, 2);
  putLE(out + 4, 0, 4);
  putLE(out + 8, header.len, 8);
}

void encodeBlockHeader(const SaveBlockHeader& header, unsigned char out[SAVEGAME_HEADER_SIZE]) {
  putLE(out, header.ngpcAddr, 8);
  putLE(out + 8, header.len, 8);
}

// Bytes 4 to 7 are not looked at, so a file with other values there is still accepted.
SaveGameHeader decodeFileHeader(const unsigned char in[SAVEGAME_HEADER_SIZE]) {
  SaveGameHeader h;
  h.version = static_cast<std::uint16_t>(getLE(in, 2));
  h.numBlocks = static_cast<std::uint16_t>(getLE(in + 2, 2));
  h.len = getLE(in + 8, 8);
  return h;
}

// Returns the fields as stored; takeBlock does the checking.
SaveBlockHeader decodeBlockHeader(const unsigned char in[SAVEGAME_HEADER_SIZE]) {
  SaveBlockHeader h;
  h.ngpcAddr = getLE(in, 8);
  h.len = getLE(in + 8, 8);
  return h;
}

// Swaps the base and keeps the offset within the chip: 0x10000 into chip 1 becomes 0x810000.
std::uint64_t cartToConsoleAddr(unsigned long cartAddr) {
  return (chipOfAddress(cartAddr) == 1 ? CHIP1_WINDOW : CHIP0_WINDOW) + chipOffsetOf(cartAddr);
}

// The windows do not adjoin, so an address between them is refused too. On false *cartAddr is left
// as it was.
bool consoleToCartAddr(std::uint64_t consoleAddr, unsigned long* cartAddr) {
  if (consoleAddr >= CHIP0_WINDOW && consoleAddr < CHIP0_WINDOW + CHIP_SPAN) {
    *cartAddr = cartAddressOf(0, static_cast<unsigned long>(consoleAddr - CHIP0_WINDOW));
    return true;
  }
  if (consoleAddr >= CHIP1_WINDOW && consoleAddr < CHIP1_WINDOW + CHIP_SPAN) {
    *cartAddr = cartAddressOf(1, static_cast<unsigned long>(consoleAddr - CHIP1_WINDOW));
    return true;
  }
  return false;
}

// Used twice with different limits: 70 while the file is read, then 35 for each chip the cartridge
// really has.
bool saveGameCountFits(unsigned int numBlocks, unsigned int most) {
  if (numBlocks <= most) return true;
  printWindow("restoreSaveGameToCart: numBlocks=%d overflow", static_cast<int>(numBlocks));
  return false;
}

bool readSaveGame(std::FILE* file, const char* name, SaveGame* save) {
  *save = SaveGame();
  unsigned char raw[SAVEGAME_HEADER_SIZE];
  // With an element size of 1 fread returns a byte count, so a file shorter than 16 bytes is
  // refused before raw is decoded.
  if (std::fread(raw, 1, sizeof raw, file) != sizeof raw) {
    printWindow("restoreSaveGameToCart: Bad NGF file '%s'", name);
    return false;
  }
  // The order matters: the body is sized from the checked header, and the blocks are walked only
  // once the body is complete.
  return checkHeader(raw, name, save) && readBody(file, save) && takeBlocks(save);
}

bool parseSaveGame(const std::vector<unsigned char>& bytes, const char* name, SaveGame* save) {
  *save = SaveGame();
  if (bytes.size() < SAVEGAME_HEADER_SIZE) {
    printWindow("restoreSaveGameToCart: Bad NGF file '%s'", name);
    return false;
  }
  if (!checkHeader(bytes.data(), name, save) || !allocateBody(save)) return false;
  // Bounds the copy by both the source and the buffer. For 100 bytes whose header says 80, got is
  // min(84, 64) = 64 and the rest is ignored; if the header says 120, got is 84 of 104 and
  // bodyComplete refuses it.
  const std::size_t got = std::min(bytes.size() - SAVEGAME_HEADER_SIZE, save->bodyLen);
  std::copy(bytes.begin() + SAVEGAME_HEADER_SIZE,
            bytes.begin() + static_cast<std::ptrdiff_t>(SAVEGAME_HEADER_SIZE + got),
            save->body.get());
  return bodyComplete(got, *save) && takeBlocks(save);
}

bool readSaveGameFile(const char* path, SaveGame* save) {
  std::string reason;
  std::FILE* file = openInputFile(path, &reason);
  if (!file) {
    printWindow("restoreSaveGameToCart: Couldn't open '%s'", path);
    printWindow("%s", reason.c_str());
    return false;
  }
  // The file can be closed whatever the result, because the blocks refer to the body in memory and
  // not to the stream.
  const bool ok = readSaveGame(file, path, save);
  std::fclose(file);
  return ok;
}
