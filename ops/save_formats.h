#pragma once
// The save file layouts a save can be carried in: our save-game file and the
// layouts of the console's emulators. A file's layout is told from its
// contents alone; each layout reads a file into its records (blocks as it
// stores them), turns them into whole save blocks, and writes a file from
// blocks, meeting the limits of the emulator that reads it.
#include <cstddef>
#include <string>
#include <vector>

#include "ops/save_data.h"

enum class SaveFormat { Vanterra, Race, Neopop, Raw };

// An empty ROM: none was given.
using RomBytes = std::vector<unsigned char>;

struct SaveLayout {
  SaveFormat format;
  const char* name;   // as save-convert's --to names it
  const char* title;  // as the log names it
  bool needsRom;      // to turn its records into blocks and blocks into it
  // Silent: the file's records, or false with why it is not in this layout.
  bool (*parse)(const std::vector<unsigned char>& file, SaveData* records, std::string* whyNot);
  // Whole save blocks from the records; false after a line saying why.
  bool (*toBlocks)(const SaveData& records, const RomBytes& rom, SaveData* blocks);
  // The file for these blocks and how many records it holds; false after a
  // line saying which limit of the emulator the save does not meet.
  bool (*write)(const SaveData& blocks, const RomBytes& rom, std::vector<unsigned char>* file,
                std::size_t* records);
  // Where the emulator looks for the file, "%s" standing for the ROM's name;
  // null when it reads what it is given.
  const char* whereLooked;
};

const std::vector<SaveLayout>& saveLayouts();
const SaveLayout& saveLayout(SaveFormat format);
// Null for a name no layout has.
const SaveLayout* findSaveLayout(const std::string& name);
// "vanterra, race, neopop or raw", for usage lines.
std::string saveLayoutNames();

// Every layout `file` fits, with its records there; when none, *whyNone
// gives each layout's reason.
struct FittingLayout {
  const SaveLayout* layout;
  SaveData records;
};
std::vector<FittingLayout> fittingLayouts(const std::vector<unsigned char>& file,
                                          std::string* whyNone);

// The layout `file` is in and its records; false after one line saying why
// when it fits none or more than one. `name` is what the line calls it.
bool recogniseSave(const std::vector<unsigned char>& file, const std::string& name,
                   const SaveLayout** layout, SaveData* records);

// A whole file read into memory, refusing one larger than any save layout;
// false with the reason, ready for the log.
bool loadSaveFileBytes(const std::string& path, std::vector<unsigned char>* bytes,
                       std::string* reason);
// The same, logging the reason.
bool readSaveFileBytes(const std::string& path, std::vector<unsigned char>* bytes);

// The emulator's layout a file is in, told without a line: null for our own
// file, a file that fits no layout or more than one, or one that cannot be read.
const SaveLayout* emulatorLayoutOf(const std::string& path);
