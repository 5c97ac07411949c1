#pragma once
// Save-game files spelled out byte by byte for tests, independently of the
// program's own encoder, and a plain parser for files the program wrote.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace savetest {

using Bytes = std::vector<unsigned char>;

struct Block {
  std::uint64_t addr;  // console address
  Bytes data;
};

void putLE(Bytes& out, std::uint64_t value, int width);
// The `width`-byte little-endian number at `at`.
std::uint64_t getLE(const Bytes& in, std::size_t at, int width);
Bytes fileHeader(std::uint16_t version, std::uint16_t numBlocks, std::uint64_t len);
Bytes blockHeader(std::uint64_t addr, std::uint64_t len);
// A well-formed file holding `blocks` in that order.
Bytes saveFile(const std::vector<Block>& blocks);
// `n` bytes counting up from `seed`, so that blocks differ from each other
// and from the cartridge.
Bytes pattern(std::size_t n, unsigned char seed);

// The parts one after the other.
Bytes concat(std::initializer_list<Bytes> parts);

// The blocks of a well-formed file; false when it is not one.
bool parseSaveFile(const Bytes& file, std::vector<Block>* blocks);

}  // namespace savetest
