/*
 * Builds save files from little-endian fields and parses them back, so that tests can check bytes
 * without the program's encoder. saveFile() puts a 16-byte file header before the blocks, each
 * with a 16-byte header of its own, and parseSaveFile() walks the same layout.
 */
#include "unit/savegame_bytes.h"

namespace savetest {

std::uint64_t getLE(const Bytes& in, std::size_t at, int width) {
  std::uint64_t v = 0;
  // Starts at the highest byte: 34 12 gives 0x12, then 0x1234. The caller makes sure that `width`
  // bytes exist at `at`.
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | in[at + static_cast<std::size_t>(i)];
  return v;
}

void putLE(Bytes& out, std::uint64_t value, int width) {
  // Bits of `value` above `width` bytes are dropped.
  for (int i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes fileHeader(std::uint16_t version, std::uint16_t numBlocks, std::uint64_t len) {
  Bytes b;
  putLE(b, version, 2);
  putLE(b, numBlocks, 2);
  putLE(b, 0, 4);
  putLE(b, len, 8);
  return b;
}

Bytes blockHeader(std::uint64_t addr, std::uint64_t len) {
  Bytes b;
  putLE(b, addr, 8);
  putLE(b, len, 8);
  return b;
}

Bytes saveFile(const std::vector<Block>& blocks) {
  Bytes body;
  for (const Block& blk : blocks) {
    Bytes h = blockHeader(blk.addr, blk.data.size());
    body.insert(body.end(), h.begin(), h.end());
    body.insert(body.end(), blk.data.begin(), blk.data.end());
  }
  // The length includes this header: one block of 4 bytes makes 16 + 16 + 4 = 36.
  Bytes file = fileHeader(0x53, static_cast<std::uint16_t>(blocks.size()), 16 + body.size());
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

Bytes pattern(std::size_t n, unsigned char seed) {
  Bytes b(n);
  // Steps of 7 wrap at 256, so the pattern repeats only after 256 bytes; seed 9 gives 9, 16, 23.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + i * 7);
  return b;
}

bool parseSaveFile(const Bytes& file, std::vector<Block>* blocks) {
  blocks->clear();
  if (file.size() < 16 || getLE(file, 0, 2) != 0x53 || getLE(file, 8, 8) != file.size())
    return false;
  const std::uint64_t count = getLE(file, 2, 2);
  std::size_t at = 16;
  for (std::uint64_t k = 0; k < count; ++k) {
    if (file.size() - at < 16) return false;
    const std::uint64_t addr = getLE(file, at, 8), len = getLE(file, at + 8, 8);
    at += 16;
    // Comparing with the bytes left avoids adding a 64-bit length from the file to `at`, which
    // could overflow.
    if (file.size() - at < len) return false;
    blocks->push_back({addr, Bytes(file.begin() + static_cast<long>(at),
                                   file.begin() + static_cast<long>(at + len))});
    at += len;
  }
  // Bytes after the last counted block make the file malformed.
  return at == file.size();
}

}  // namespace savetest
