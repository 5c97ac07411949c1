#pragma once
// The NeoPop family's save file (NeoPop, mednafen, its libretro port):
// only the bytes the game changed, as sorted runs behind 16-bit lengths. The
// emulator merges runs that touch when it saves, and a merged run of 64 KiB
// or more loses its length: pieces are kept apart by a byte equal to the base
// ROM. Runs become whole flash blocks with the base ROM's bytes around them.
#include <cstddef>
#include <string>
#include <vector>

#include "ops/save_data.h"

bool parseNeopopSave(const std::vector<unsigned char>& file, SaveData* records,
                     std::string* whyNot);
bool neopopSaveBlocks(const SaveData& records, const std::vector<unsigned char>& rom,
                      SaveData* blocks);
bool writeNeopopSave(const SaveData& blocks, const std::vector<unsigned char>& rom,
                     std::vector<unsigned char>* file, std::size_t* records);
