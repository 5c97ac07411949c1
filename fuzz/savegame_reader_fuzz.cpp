// Any bytes at all, handed to the save-game reader as a file. Beyond the
// sanitizers' own checks, a file the reader accepts must describe only bytes
// it really read, in blocks that stay inside their chip and apart.
#include <cstdint>
#include <cstdio>
#include <string>

#include "link/chip_address.h"
#include "link/log.h"
#include "ops/savegame_file.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void checkAccepted(const SaveGame& save) {
  require(save.header.numBlocks <= SAVEGAME_MAX_BLOCKS);
  require(save.header.len >= SAVEGAME_HEADER_SIZE && save.header.len <= SAVEGAME_MAX_LEN);
  require(save.bodyLen == save.header.len - SAVEGAME_HEADER_SIZE);
  require(save.blocks.size() == save.header.numBlocks);
  const unsigned char* begin = save.body.get();
  const unsigned char* end = begin + save.bodyLen;
  unsigned int sum = 0;
  for (std::size_t i = 0; i < save.blocks.size(); ++i) {
    const SaveBlock& b = save.blocks[i];
    require(b.data >= begin && b.len <= static_cast<std::size_t>(end - b.data));
    require(b.chipOffset + b.len <= CHIP_SPAN && b.cartAddr < 2 * CHIP_SPAN);
    require(b.chip == (b.cartAddr >= CHIP_SPAN ? 1 : 0));
    unsigned long cart = 0;
    require(consoleToCartAddr(b.ngpcAddr, &cart) && cart == b.cartAddr);
    for (std::size_t j = 0; j < i; ++j) {
      const SaveBlock& a = save.blocks[j];
      require(a.len == 0 || b.len == 0 || a.cartAddr + a.len <= b.cartAddr ||
              b.cartAddr + b.len <= a.cartAddr);
    }
    // Every byte a block names is read, so the sanitizer sees any stray one.
    for (std::size_t k = 0; k < b.len; ++k) sum += b.data[k];
  }
  // Stored where the compiler must keep it, so the reads above stay.
  static volatile unsigned int sink;
  sink = sum;
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    setLogSink([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;  // fmemopen takes no empty buffer; the unit tests cover it
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!file) return 0;
  SaveGame save;
  if (readSaveGame(file, "fuzz.ngf", &save)) checkAccepted(save);
  std::fclose(file);
  return 0;
}
