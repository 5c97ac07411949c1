#pragma once
// ares's save: the whole cartridge image, chip 0 then chip 1, padded
// with 0xFF to a cartridge's size and laid over the ROM on load. Which blocks
// hold the save the file does not say: those that differ from the base ROM,
// and the save blocks of a game cartridge of its size.
#include <cstddef>
#include <string>
#include <vector>

#include "ops/save_data.h"

bool parseRawSave(const std::vector<unsigned char>& file, SaveData* records, std::string* whyNot);
bool rawSaveBlocks(const SaveData& records, const std::vector<unsigned char>& rom,
                   SaveData* blocks);
bool writeRawSave(const SaveData& blocks, const std::vector<unsigned char>& rom,
                  std::vector<unsigned char>* file, std::size_t* records);

// Every size a cartridge image comes in; the largest bounds any save file.
constexpr std::size_t RAW_SAVE_SIZES[] = {0x80000,  0x100000, 0x200000,
                                          0x280000, 0x300000, 0x400000};
constexpr std::size_t RAW_SAVE_MOST_BYTES = 0x400000;
