/*
 * Reads and builds a save container: a file header, then blocks that each put 8 header bytes
 * before their data. Reading takes the count from parseEmulatorHeader and passes it to
 * parseEmulatorBlocks. Building calls startEmulatorSave, then appendEmulatorBlock for each block,
 * then finishEmulatorSave last, because the length it stores is the size of the finished file.
 */
#include "ops/emulator_save_header.h"

#include "link/chip_address.h"
#include "ops/little_endian.h"
#include "ops/savegame_file.h"

bool parseEmulatorHeader(const std::vector<unsigned char>& file, std::size_t* count,
                         std::string* whyNot) {
  if (file.size() < EMULATOR_HEADER_SIZE || getLE(file.data(), 2) != SAVEGAME_VERSION ||
      getLE(file.data() + 4, 4) != file.size()) {
    *whyNot = "no 8-byte header with version 0x0053 and the file's length";
    return false;
  }
  *count = static_cast<std::size_t>(getLE(file.data() + 2, 2));
  return true;
}

void startEmulatorSave(std::vector<unsigned char>* file, std::size_t count) {
  file->assign(EMULATOR_HEADER_SIZE, 0);
  putLE(file->data(), SAVEGAME_VERSION, 2);
  putLE(file->data() + 2, count, 2);
}

void finishEmulatorSave(std::vector<unsigned char>* file) {
  putLE(file->data() + 4, file->size(), 4);
}

namespace {

bool refuse(std::string* whyNot, const char* why, std::size_t k) {
  *whyNot = "block " + std::to_string(k) + " " + why;
  return false;
}

}  // namespace

bool parseEmulatorBlocks(const std::vector<unsigned char>& file, std::size_t count, int lengthBytes,
                         std::vector<SaveDataBlock>* blocks, std::string* whyNot) {
  std::size_t pos = EMULATOR_HEADER_SIZE;
  for (std::size_t k = 1; k <= count; ++k) {
    // The subtraction cannot wrap: parseEmulatorHeader has ensured at least 8 bytes, and pos only
    // moves past bytes already checked to exist.
    if (file.size() - pos < EMULATOR_HEADER_SIZE)
      return refuse(whyNot, "runs past the end of the file", k);
    const unsigned char* h = file.data() + pos;
    const std::uint64_t len = getLE(h + 4, lengthBytes);
    if (lengthBytes == 2 && getLE(h + 6, 2) != 0)
      return refuse(whyNot, "has padding that is not zero", k);
    unsigned long cartAddr = 0;
    if (!consoleToCartAddr(getLE(h, 4), &cartAddr))
      return refuse(whyNot, "lies outside the console's windows", k);
    if (len == 0) return refuse(whyNot, "holds nothing", k);
    pos += EMULATOR_HEADER_SIZE;
    if (len > file.size() - pos) return refuse(whyNot, "runs past the end of the file", k);
    // A block that ends exactly at the chip's end still passes.
    if (chipOffsetOf(cartAddr) + len > CHIP_SPAN)
      return refuse(whyNot, "runs past the end of its window", k);
    // Blocks read before a later refusal stay in `blocks`, so use its content only when the result
    // is true.
    blocks->push_back(
        {cartAddr, std::vector<unsigned char>(file.begin() + pos, file.begin() + pos + len)});
    pos += len;
  }
  if (pos == file.size()) return true;
  *whyNot = "the blocks end before the file does";
  return false;
}

// The caller keeps from + len within block.bytes. With lengthBytes 2 the last two header bytes
// keep their initial zeros, which parseEmulatorBlocks demands.
void appendEmulatorBlock(std::vector<unsigned char>* file, const SaveDataBlock& block,
                         unsigned long from, unsigned long len, int lengthBytes) {
  unsigned char h[EMULATOR_HEADER_SIZE] = {};
  putLE(h, cartToConsoleAddr(block.cartAddr + from), 4);
  putLE(h + 4, len, lengthBytes);
  file->insert(file->end(), h, h + sizeof h);
  file->insert(file->end(), block.bytes.begin() + from, block.bytes.begin() + from + len);
}
