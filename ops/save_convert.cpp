/*
 * Converts a save file from one layout to another through an in-memory form, SaveData.
 * convertSaveGame settles the target layout and both paths first, then reads and recognises the
 * input, loads the base ROM if one is given, and turns the records into save blocks. The target
 * layout builds the new file in memory; readsBack parses that result again and compares it with
 * the save, and only then does writeFile touch the disk. A failure before that point leaves the
 * output untouched.
 */
#include "ops/save_convert.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "link/log.h"
#include "ops/output_file.h"
#include "ops/path_names.h"
#include "ops/rom_header.h"
#include "ops/save_formats.h"

namespace {

// equivalent() compares the files themselves, so another spelling or a link to the same file also
// counts. On an error, as when the output does not exist yet, it returns false and the paths count
// as different.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return a == b ||
         std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), error);
}

// The base ROM, when given: its bytes and a header a console accepts.
bool readBaseRom(const std::string& path, std::vector<unsigned char>* rom) {
  if (!readSaveFileBytes(path, rom)) return false;
  if (hasLicence(rom->data(), rom->size())) return true;
  printWindow("'%s' has no ROM header with a licence string: it is no base ROM.",
              displayName(path.c_str()));
  return false;
}

bool romWhereNeeded(const SaveLayout& from, const SaveLayout& to, const std::string& path,
                    std::vector<unsigned char>* rom) {
  // A ROM that was given is checked even when neither layout needs it, so a wrong file stops the
  // conversion.
  if (!path.empty()) return readBaseRom(path, rom);
  if (!from.needsRom && !to.needsRom) return true;
  printWindow("Converting %s %s needs the game's ROM: give it with --rom BASE.",
              from.needsRom ? "from" : "into", from.needsRom ? from.title : to.title);
  return false;
}

// Whether every byte of `save` is at its address in `read`, whose blocks do
// not overlap.
bool holdsEvery(const SaveData& save, const SaveData& read) {
  for (const SaveDataBlock& b : save.blocks) {
    // covered adds up the overlaps: a 0x100-byte block met by two read blocks holding 0x80 of its
    // bytes each reaches 0x100. Extra bytes in `read` do not matter, a gap does.
    std::size_t covered = 0;
    for (const SaveDataBlock& r : read.blocks) {
      const unsigned long from = std::max(b.cartAddr, r.cartAddr);
      const unsigned long to = std::min(b.cartAddr + b.bytes.size(), r.cartAddr + r.bytes.size());
      // Tested before to - from is used, since the unsigned difference would wrap for blocks that
      // do not meet.
      if (from >= to) continue;
      if (!std::equal(b.bytes.begin() + (from - b.cartAddr), b.bytes.begin() + (to - b.cartAddr),
                      r.bytes.begin() + (from - r.cartAddr)))
        return false;
      covered += to - from;
    }
    if (covered != b.bytes.size()) return false;
  }
  return true;
}

// The new file read back as the emulator's layout must give the save again.
bool readsBack(const std::vector<unsigned char>& file, const SaveLayout& to,
               const std::vector<unsigned char>& rom, const SaveData& save,
               const std::string& out) {
  const SaveLayout* layout = nullptr;
  SaveData records, blocks;
  // Comparing pointers is enough to compare layouts, since both point into the one table in
  // ops/save_formats.cpp. A file that fits a second layout as well fails here too.
  if (recogniseSave(file, out, &layout, &records) && layout == &to &&
      to.toBlocks(records, rom, &blocks) && holdsEvery(save, blocks))
    return true;
  printWindow("The converted save would not read back as the same save: nothing written.");
  return false;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  OutputFile file;
  std::string reason;
  if (!file.open(path, &reason)) {
    printWindow("Couldn't write '%s'", path.c_str());
    printWindow("%s", reason.c_str());
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size() && file.commit())
    return true;
  printWindow("Couldn't write '%s': the file is left as it was.", path.c_str());
  return false;
}

std::string romStem(const std::string& romPath) {
  if (romPath.empty()) return "<rom>";
  const std::string name = displayName(romPath.c_str());
  const std::string::size_type dot = name.rfind('.');
  // Only the last extension goes: "game.v2.ngp" gives "game.v2", while a name whose only dot comes
  // first, like ".ngp", stays whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void sayWhereLooked(const SaveLayout& to, const std::string& romPath) {
  if (!to.whereLooked) return;
  std::string text = to.whereLooked;
  const std::string stem = romStem(romPath);
  // The search goes on behind the inserted name; otherwise a ROM name containing "%s" would be
  // replaced again without end.
  for (std::string::size_type at = text.find("%s"); at != std::string::npos;
       at = text.find("%s", at + stem.size()))
    text.replace(at, 2, stem);
  printWindow("%s.", text.c_str());
}

void sayBlocks(const char* verb, const std::string& path, const SaveLayout& layout,
               std::size_t blocks, unsigned long bytes) {
  printWindow("%s '%s' as %s: %lu block%s, 0x%lX bytes of save data.", verb,
              displayName(path.c_str()), layout.title, static_cast<unsigned long>(blocks),
              blocks == 1 ? "" : "s", bytes);
}

}  // namespace

Outcome convertSaveGame(Frontend& fe, const OperationOptions& options) {
  const SaveLayout* to = findSaveLayout(options.saveFormat);
  if (!to) {
    printWindow("No save layout is called '%s': %s.", options.saveFormat.c_str(),
                saveLayoutNames().c_str());
    return Outcome::Failed;
  }
  const std::string in =
      chooseFileOrSay(fe, "Save file to convert", "*", Frontend::FileMode::Existing);
  if (in.empty()) return Outcome::Failed;
  const std::string out =
      chooseFileOrSay(fe, "Converted save file", "*", Frontend::FileMode::Create);
  if (out.empty()) return Outcome::Failed;
  if (sameFile(in, out) || (!options.baseRom.empty() && sameFile(options.baseRom, out))) {
    printWindow("'%s' is a file the conversion reads: it is not written over.", out.c_str());
    return Outcome::Failed;
  }
  std::vector<unsigned char> file, rom;
  const SaveLayout* from = nullptr;
  SaveData records, save;
  // The order matters: recogniseSave sets `from`, which the two calls after it use, and toBlocks
  // takes the ROM that romWhereNeeded loaded.
  if (!readSaveFileBytes(in, &file) || !recogniseSave(file, in, &from, &records) ||
      !romWhereNeeded(*from, *to, options.baseRom, &rom) || !from->toBlocks(records, rom, &save))
    return Outcome::Failed;
  sayBlocks("Read", in, *from, save.blocks.size(), saveDataBytes(save));
  std::vector<unsigned char> written;
  std::size_t count = 0;
  if (!to->write(save, rom, &written, &count) || !readsBack(written, *to, rom, save, out) ||
      !writeFile(out, written))
    return Outcome::Failed;
  // count is the number of records in the new file and can differ from the number of blocks read,
  // while the byte total is again that of the save.
  sayBlocks("Wrote", out, *to, count, saveDataBytes(save));
  sayWhereLooked(*to, options.baseRom);
  return Outcome::Done;
}
