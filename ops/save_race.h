#pragma once
// RACE's save file: whole flash blocks, one per block record, each
// behind a 32-bit length; at most 35. RACE marks only the flash block at a
// record's start as written, so a record never spans two flash blocks.
#include <cstddef>
#include <string>
#include <vector>

#include "ops/save_data.h"

bool parseRaceSave(const std::vector<unsigned char>& file, SaveData* records, std::string* whyNot);
bool raceSaveBlocks(const SaveData& records, const std::vector<unsigned char>& rom,
                    SaveData* blocks);
bool writeRaceSave(const SaveData& blocks, const std::vector<unsigned char>& rom,
                   std::vector<unsigned char>* file, std::size_t* records);
