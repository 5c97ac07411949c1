/*
 * A save passes from file to records to blocks on reading, and from blocks to file on writing; the
 * ROM passed along has no effect on the result.
 */
#pragma once
// Our own save-game file (see savegame_file.h) as a save layout.
#include <cstddef>
#include <string>
#include <vector>

#include "ops/save_data.h"

bool parseVanterraSave(const std::vector<unsigned char>& file, SaveData* records,
                       std::string* whyNot);
bool vanterraSaveBlocks(const SaveData& records, const std::vector<unsigned char>& rom,
                        SaveData* blocks);
bool writeVanterraSave(const SaveData& blocks, const std::vector<unsigned char>& rom,
                       std::vector<unsigned char>* file, std::size_t* records);
