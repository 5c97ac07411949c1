/*
 * Keeps the table of save layouts and uses it to tell which one a file is in. fittingLayouts runs
 * each layout's parse over the bytes; recogniseSave accepts the result only when exactly one fits
 * and logs why otherwise, while emulatorLayoutOf asks the same question silently. The bytes come
 * from loadSaveFileBytes, which hands back a reason, or from readSaveFileBytes, which logs it. The
 * table is constant, so pointers into it stay valid while the program runs.
 */
#include "ops/save_formats.h"

#include "link/log.h"
#include "ops/file_reason.h"
#include "ops/input_file.h"
#include "ops/path_names.h"
#include "ops/save_neopop.h"
#include "ops/save_race.h"
#include "ops/save_raw.h"
#include "ops/save_vanterra.h"
#include "ops/savegame_file.h"

namespace {

// Our largest file is a little larger than the largest cartridge image.
constexpr std::uint64_t SAVE_FILE_MOST =
    SAVEGAME_MAX_LEN > RAW_SAVE_MOST_BYTES ? SAVEGAME_MAX_LEN : RAW_SAVE_MOST_BYTES;

// The rows must stay in the order of SaveFormat, because saveLayout uses the enum value as the
// index: SaveFormat::Neopop is 2 and has to find the third row.
const std::vector<SaveLayout> LAYOUTS = {
    {SaveFormat::Vanterra, "vanterra", "our save-game file", false, parseVanterraSave,
     vanterraSaveBlocks, writeVanterraSave, nullptr},
    {SaveFormat::Race, "race", "RACE's save", false, parseRaceSave, raceSaveBlocks, writeRaceSave,
     "RACE (libretro) looks for <save dir>/%s.ngf"},
    {SaveFormat::Neopop, "neopop", "NeoPop's and mednafen's save", true, parseNeopopSave,
     neopopSaveBlocks, writeNeopopSave,
     "mednafen looks for %s.flash in its sav/ folder (or %s.<md5 of the ROM>.flash), its "
     "libretro port for <save dir>/%s.flash, NeoPop for %s.ngf"},
    {SaveFormat::Raw, "raw", "ares's cartridge image", true, parseRawSave, rawSaveBlocks,
     writeRawSave, "ares looks for %s.sav beside the ROM or in its save folder"},
};

}  // namespace

const std::vector<SaveLayout>& saveLayouts() { return LAYOUTS; }

const SaveLayout& saveLayout(SaveFormat format) {
  return LAYOUTS[static_cast<std::size_t>(format)];
}

const SaveLayout* findSaveLayout(const std::string& name) {
  for (const SaveLayout& l : LAYOUTS)
    if (name == l.name) return &l;
  return nullptr;
}

std::string saveLayoutNames() {
  std::string text;
  // The separator depends on the position: none before the first name, " or " before the last, a
  // comma between.
  for (std::size_t i = 0; i < LAYOUTS.size(); ++i)
    text += std::string(i == 0 ? "" : i + 1 == LAYOUTS.size() ? " or " : ", ") + LAYOUTS[i].name;
  return text;
}

std::vector<FittingLayout> fittingLayouts(const std::vector<unsigned char>& file,
                                          std::string* whyNone) {
  // Reasons are added to *whyNone even when another layout fits, so they answer the question only
  // if this list stays empty.
  std::vector<FittingLayout> fitting;
  for (const SaveLayout& l : LAYOUTS) {
    // Fresh for each layout, so records left by a failed parse cannot reach the next one.
    SaveData parsed;
    std::string whyNot;
    if (l.parse(file, &parsed, &whyNot)) fitting.push_back({&l, parsed});
    else *whyNone += std::string(whyNone->empty() ? "" : "; ") + l.title + ": " + whyNot;
  }
  return fitting;
}

bool recogniseSave(const std::vector<unsigned char>& file, const std::string& name,
                   const SaveLayout** layout, SaveData* records) {
  std::string whyNone;
  const std::vector<FittingLayout> fitting = fittingLayouts(file, &whyNone);
  // *layout and *records are set only on this path; after false the caller must not rely on them.
  if (fitting.size() == 1) {
    *layout = fitting[0].layout;
    *records = fitting[0].records;
    return true;
  }
  if (fitting.empty()) {
    printWindow("'%s' is in no save layout known here (%s).", displayName(name.c_str()),
                whyNone.c_str());
  } else {
    // Both readings are possible, and they place the bytes differently.
    printWindow("'%s' fits both %s and %s: it cannot be told which it is, so it is not read.",
                displayName(name.c_str()), fitting[0].layout->title, fitting[1].layout->title);
  }
  return false;
}

bool loadSaveFileBytes(const std::string& path, std::vector<unsigned char>* bytes,
                       std::string* reason) {
  std::FILE* file = openInputFile(path.c_str(), reason);
  if (!file) return false;
  const unsigned int size = inputFileSize(file);
  bool read = false;
  // The size is tested before reading, so an oversized file is not loaded into memory.
  if (size > SAVE_FILE_MOST) *reason = reasonLine("larger than any save file or cartridge");
  else read = readInputFile(file, size, bytes, reason);
  std::fclose(file);
  return read;
}

bool readSaveFileBytes(const std::string& path, std::vector<unsigned char>* bytes) {
  std::string reason;
  if (loadSaveFileBytes(path, bytes, &reason)) return true;
  printWindow("Couldn't read '%s'", path.c_str());
  printWindow("%s", reason.c_str());
  return false;
}

const SaveLayout* emulatorLayoutOf(const std::string& path) {
  std::vector<unsigned char> bytes;
  std::string why;
  if (!loadSaveFileBytes(path, &bytes, &why)) return nullptr;
  const std::vector<FittingLayout> fitting = fittingLayouts(bytes, &why);
  // The count is tested first because fitting[0] exists only when something fits; our own layout
  // is then ruled out as no emulator's.
  if (fitting.size() != 1 || fitting[0].layout->format == SaveFormat::Vanterra) return nullptr;
  return fitting[0].layout;
}
