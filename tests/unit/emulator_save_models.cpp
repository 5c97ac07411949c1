/*
 * Writes and reads emulator save files and predicts what an emulator's memory holds after loading
 * one. One writer and one parser serve both RACE and NeoPop, with a flag choosing the width of the
 * block length. The load models turn console addresses into ROM offsets through cartOffset() and
 * lay the blocks over a copy of the ROM.
 */
#include "unit/emulator_save_models.h"

#include <algorithm>
#include <cstring>

namespace emumodel {

namespace {

using savetest::getLE;

Bytes emulatorFile(const std::vector<Block>& blocks, bool race) {
  Bytes out;
  savetest::putLE(out, 0x53, 2);
  savetest::putLE(out, blocks.size(), 2);
  savetest::putLE(out, 0, 4);
  for (const Block& b : blocks) {
    savetest::putLE(out, b.addr, 4);
    // A 16-bit length cannot hold 0x10000: it would be written as 0, which is why neopopKeeps()
    // refuses runs that long.
    savetest::putLE(out, b.data.size(), race ? 4 : 2);
    if (!race) savetest::putLE(out, 0, 2);
    out.insert(out.end(), b.data.begin(), b.data.end());
  }
  Bytes len;
  savetest::putLE(len, out.size(), 4);
  // The total length is known only now, so it replaces the four zero bytes written at offset 4.
  std::copy(len.begin(), len.end(), out.begin() + 4);
  return out;
}

// Blocks are appended to what `blocks` already holds, and those read before a failure stay there.
bool parseEmulator(const Bytes& file, bool race, std::vector<Block>* blocks) {
  if (file.size() < 8 || getLE(file, 0, 2) != 0x53 || getLE(file, 4, 4) != file.size())
    return false;
  std::size_t at = 8;
  for (std::uint64_t k = getLE(file, 2, 2); k > 0; --k) {
    if (file.size() - at < 8) return false;
    const std::uint64_t addr = getLE(file, at, 4), len = getLE(file, at + 4, race ? 4 : 2);
    at += 8;
    if (file.size() - at < len) return false;
    blocks->push_back({addr, Bytes(file.begin() + static_cast<long>(at),
                                   file.begin() + static_cast<long>(at + len))});
    at += len;
  }
  return at == file.size();
}

}  // namespace

// Two console windows map onto one ROM: 0x200000 gives 0, 0x3FFFFF gives 0x1FFFFF, and 0x800000
// follows on with 0x200000. Addresses below 0x200000 would wrap around.
std::size_t cartOffset(std::uint64_t consoleAddr) {
  return static_cast<std::size_t>(consoleAddr >= 0x800000 ? consoleAddr - 0x600000
                                                          : consoleAddr - 0x200000);
}

Bytes raceFile(const std::vector<Block>& blocks) { return emulatorFile(blocks, true); }
bool parseRace(const Bytes& file, std::vector<Block>* blocks) {
  return parseEmulator(file, true, blocks);
}
Bytes neopopFile(const std::vector<Block>& runs) { return emulatorFile(runs, false); }
bool parseNeopop(const Bytes& file, std::vector<Block>* runs) {
  return parseEmulator(file, false, runs);
}

Bytes neopopLoad(const Bytes& rom, const std::vector<Block>& runs) {
  Bytes memory = rom;
  for (const Block& r : runs)
    for (std::size_t i = 0; i < r.data.size(); ++i)
      if (cartOffset(r.addr) + i < memory.size()) memory[cartOffset(r.addr) + i] = r.data[i];
  return memory;
}

bool neopopKeeps(const std::vector<Block>& runs) {
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (runs[k].data.empty() || runs[k].data.size() >= 0x10000) return false;
    // A run of 0x10 bytes at 0x200000 ends at 0x200010; a next run there touches it and is
    // refused, one at 0x200011 passes.
    if (k > 0 && runs[k].addr <= runs[k - 1].addr + runs[k - 1].data.size()) return false;
  }
  return true;
}

Bytes aresImage(const Bytes& rom, const std::vector<Block>& blocks) {
  Bytes image = rom;
  // Pads to the first size that holds the ROM: 0x90000 bytes become 0x100000. A ROM above 0x400000
  // keeps its length.
  for (std::size_t size : {0x80000u, 0x100000u, 0x200000u, 0x280000u, 0x300000u, 0x400000u}) {
    if (rom.size() <= size) {
      image.resize(size, 0xFF);
      break;
    }
  }
  // Unlike neopopLoad(), this does not clip, so each block must lie within the padded image.
  for (const Block& b : blocks)
    std::copy(b.data.begin(), b.data.end(), image.begin() + static_cast<long>(cartOffset(b.addr)));
  return image;
}

Bytes baseRom(std::size_t n) {
  Bytes rom = savetest::pattern(n, 7);
  const char* licence = "COPYRIGHT BY SNK CORPORATION";
  // The licence takes the first 28 of the `n` bytes, so `n` must be at least 28.
  std::memcpy(rom.data(), licence, std::strlen(licence));
  return rom;
}

}  // namespace emumodel
