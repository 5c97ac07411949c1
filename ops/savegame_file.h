#pragma once
// Save-game files (.ngf): a 16-byte file header, then block after block, each
// a 16-byte block header and the block's bytes. Every field is an unsigned
// little-endian integer, encoded byte by byte. Block addresses are the
// console's: chip 0 appears at 0x200000, chip 1 at 0x800000.
//
// Save-game files travel between people, so the reader takes nothing on
// trust: every length and address is checked against the bytes actually read
// before anything uses it, and the first fault refuses the whole file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "cart/blockmap.h"
#include "cart/cart_state.h"

constexpr const char* SAVEGAME_PATTERN = "*.{ngf}";
constexpr std::uint16_t SAVEGAME_VERSION = 0x53;
constexpr std::size_t SAVEGAME_HEADER_SIZE = 16;  // file header and block header alike
// A backup holds at most one block per flash block: 35 per chip, 70 for a
// cartridge of two chips. The restore holds a file to the chips it finds.
constexpr unsigned int SAVEGAME_MAX_BLOCKS_PER_CHIP = BLOCKS_PER_CHIP;
constexpr unsigned int SAVEGAME_MAX_BLOCKS = 2 * SAVEGAME_MAX_BLOCKS_PER_CHIP;
// A block is restored into the one flash block that holds it, and the largest
// flash block holds 64 KiB: no file beyond 70 such blocks can be restored, so a
// longer `len` is refused before anything is allocated for it (4,588,656 bytes).
constexpr std::uint64_t SAVEGAME_MAX_LEN =
    SAVEGAME_HEADER_SIZE + SAVEGAME_MAX_BLOCKS * (SAVEGAME_HEADER_SIZE + MAIN_BLOCK_SIZE);

struct SaveGameHeader {
  std::uint16_t version = SAVEGAME_VERSION;
  std::uint16_t numBlocks = 0;
  std::uint64_t len = SAVEGAME_HEADER_SIZE;  // the whole file, headers included
};

struct SaveBlockHeader {
  std::uint64_t ngpcAddr = 0;  // console address of the block's first byte
  std::uint64_t len = 0;       // data bytes that follow the header
};

// The writer's half: the exact bytes of each header (reserved bytes zero).
void encodeFileHeader(const SaveGameHeader& header, unsigned char out[SAVEGAME_HEADER_SIZE]);
void encodeBlockHeader(const SaveBlockHeader& header, unsigned char out[SAVEGAME_HEADER_SIZE]);
SaveGameHeader decodeFileHeader(const unsigned char in[SAVEGAME_HEADER_SIZE]);
SaveBlockHeader decodeBlockHeader(const unsigned char in[SAVEGAME_HEADER_SIZE]);

// Cartridge address (0 to 0x3FFFFF) to the console address a file stores.
std::uint64_t cartToConsoleAddr(unsigned long cartAddr);
// Back again; false for an address outside both console windows.
bool consoleToCartAddr(std::uint64_t consoleAddr, unsigned long* cartAddr);

// One block of an accepted file, placed on the cartridge.
struct SaveBlock {
  std::uint64_t ngpcAddr = 0;
  unsigned long cartAddr = 0;  // the whole block lies in one chip's window
  unsigned char chip = 0;
  unsigned int chipOffset = 0;
  const unsigned char* data = nullptr;  // inside SaveGame::body
  std::size_t len = 0;
};

struct SaveGame {
  SaveGameHeader header;
  std::unique_ptr<unsigned char[]> body;  // the `len` - 16 bytes after the file header
  std::size_t bodyLen = 0;
  std::vector<SaveBlock> blocks;  // in file order
};

// False, after the "numBlocks=%d overflow" line, when a file of `numBlocks`
// blocks holds more than `most`.
bool saveGameCountFits(unsigned int numBlocks, unsigned int most);

// Reads a whole save-game from `file` and checks it; `name` is what the
// messages call the file. On refusal the reason is logged and false returned.
bool readSaveGame(std::FILE* file, const char* name, SaveGame* save);
// The same for a whole file already in memory.
bool parseSaveGame(const std::vector<unsigned char>& bytes, const char* name, SaveGame* save);
// The same for a path, opened and closed here.
bool readSaveGameFile(const char* path, SaveGame* save);
