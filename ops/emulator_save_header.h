#pragma once
// The 8-byte file header RACE and the NeoPop family share: the version word
// of our own file (0x0053), the block count (16 bits) and the whole file's
// length (32 bits), each block then behind an 8-byte header of its own.
#include <cstddef>
#include <string>
#include <vector>

#include "ops/save_data.h"

constexpr std::size_t EMULATOR_HEADER_SIZE = 8;          // the file's and each block's
constexpr unsigned long EMULATOR_SAVE_MOST = 0x1000000;  // mednafen refuses a longer file

// The block count, or false with why the file has no such header.
bool parseEmulatorHeader(const std::vector<unsigned char>& file, std::size_t* count,
                         std::string* whyNot);
// Starts `file` with the header for `count` blocks; its length is set by
// finishEmulatorSave once every block is in.
void startEmulatorSave(std::vector<unsigned char>* file, std::size_t count);
void finishEmulatorSave(std::vector<unsigned char>* file);

// The blocks behind the header: each a u32 console address and a length of
// `lengthBytes` (RACE 4; the NeoPop family 2, then 2 bytes of padding that
// must be zero), its bytes following. False with why when a block lies
// outside the console's windows, holds nothing, or runs past the end, or the
// blocks end before the file does.
bool parseEmulatorBlocks(const std::vector<unsigned char>& file, std::size_t count, int lengthBytes,
                         std::vector<SaveDataBlock>* blocks, std::string* whyNot);
// Appends one block with its header.
void appendEmulatorBlock(std::vector<unsigned char>* file, const SaveDataBlock& block,
                         unsigned long from, unsigned long len, int lengthBytes);
