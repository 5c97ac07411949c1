#pragma once
// The emulators' save files as the notes on them describe them, written and
// read here without the program's own code: RACE, the NeoPop family, ares.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "unit/savegame_bytes.h"

namespace emumodel {

using savetest::Block;  // console address and bytes
using savetest::Bytes;

// The cartridge offset (ROM file offset) of a console address.
std::size_t cartOffset(std::uint64_t consoleAddr);

// RACE: u16 0x0053, u16 count, u32 file length; per block u32 address, u32 length.
Bytes raceFile(const std::vector<Block>& blocks);
bool parseRace(const Bytes& file, std::vector<Block>* blocks);

// NeoPop family: the same file header; per run u32 address, u16 length, u16 0.
Bytes neopopFile(const std::vector<Block>& runs);
bool parseNeopop(const Bytes& file, std::vector<Block>* runs);
// Its load: every run written over the ROM, what lies past the ROM's end dropped.
Bytes neopopLoad(const Bytes& rom, const std::vector<Block>& runs);
// Whether a save of these runs comes back whole from the emulator: sorted,
// and no two touching (it would merge them), each under 64 KiB.
bool neopopKeeps(const std::vector<Block>& runs);

// ares: the ROM padded with 0xFF to a cartridge's size, the save laid over it.
Bytes aresImage(const Bytes& rom, const std::vector<Block>& blocks);

// A ROM image a console accepts: licence string, then `n` - 0x40 pattern bytes.
Bytes baseRom(std::size_t n);

}  // namespace emumodel
