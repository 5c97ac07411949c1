/*
 * Tells the user in the log what a file holds, by two routes. identifyFile lets the user choose a
 * file and looks at its content: when savedIn settles on a save layout, reportSaveBlocks lists the
 * blocks, otherwise identifyRomPath judges it. reportGivenFile gets its path from the caller and
 * goes by the name alone.
 */
#include "ops/file_report.h"

#include <algorithm>
#include <cctype>

#include "link/log.h"
#include "ops/image_report.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/save_formats.h"
#include "ops/savegame_file.h"

namespace {
// The cast matches %llX on platforms where std::uint64_t is unsigned long.
unsigned long long ull(std::uint64_t v) { return static_cast<unsigned long long>(v); }

std::string lowerCase(std::string text) {
  // Taking each character as unsigned char matters: std::tolower is undefined for negative values
  // other than EOF, which a plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
}  // namespace

bool namesSaveGame(const std::string& path) {
  const std::string ext = ".ngf";
  const std::string name = displayName(path.c_str());
  // The strict comparison demands something before the extension: "game.NGF" matches, a bare
  // ".ngf" does not.
  return name.size() > ext.size() && lowerCase(name.substr(name.size() - ext.size())) == ext;
}

bool reportSaveGameFile(const std::string& path) {
  SaveGame save;
  if (!readSaveGameFile(path.c_str(), &save)) return false;
  unsigned long total = 0;
  for (const SaveBlock& b : save.blocks) total += static_cast<unsigned long>(b.len);
  const std::size_t count = save.blocks.size();
  printWindow("Save-game '%s': %d block%s, 0x%lX bytes of save data.", displayName(path.c_str()),
              static_cast<int>(count), count == 1 ? "" : "s", total);
  int k = 0;
  for (const SaveBlock& b : save.blocks)
    printWindow("Block %d: NGPCaddr=0x%08llX, 0x%lX bytes, chip %d offset 0x%06X", ++k,
                ull(b.ngpcAddr), static_cast<unsigned long>(b.len), b.chip, b.chipOffset);
  return true;
}

namespace {

bool namesAresSave(const std::string& path) {
  const std::string ext = ".sav";
  const std::string name = lowerCase(displayName(path.c_str()));
  return name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext;
}

// The save layout the file is in, when exactly one fits.
bool savedIn(const std::string& path, FittingLayout* found) {
  std::vector<unsigned char> bytes;
  std::string why;
  if (!loadSaveFileBytes(path, &bytes, &why)) return false;
  const std::vector<FittingLayout> fitting = fittingLayouts(bytes, &why);
  // No fit and several fits are treated alike: an ambiguous file is not reported as a save.
  if (fitting.size() != 1) return false;
  *found = fitting[0];
  // `found` is already filled when a raw image fails the name test, so it counts only on true.
  return found->layout->format != SaveFormat::Raw || namesAresSave(path);
}

// Without the ROM, an emulator's runs are listed as stored and an image's
// blocks are the save blocks of a game cartridge of its size.
void reportSaveBlocks(const std::string& path, const FittingLayout& found) {
  SaveData blocks = found.records;
  if (found.layout->format == SaveFormat::Raw) found.layout->toBlocks(found.records, {}, &blocks);
  // A raw image is one record, so its length gives the chip size; for other layouts the size is
  // derived from the blocks. flashBlockOf needs it to number the flash blocks.
  const unsigned char mbit = found.layout->format == SaveFormat::Raw
                                 ? chipMbitForRom(found.records.blocks.front().bytes.size())
                                 : chipMbitForSave(blocks);
  const std::size_t count = blocks.blocks.size();
  printWindow("'%s' is %s: %lu block%s, 0x%lX bytes of save data.", displayName(path.c_str()),
              found.layout->title, static_cast<unsigned long>(count), count == 1 ? "" : "s",
              saveDataBytes(blocks));
  int k = 0;
  for (const SaveDataBlock& b : blocks.blocks) {
    const FlashBlockSpan fb = flashBlockOf(mbit, b.cartAddr);
    printWindow("Block %d: NGPCaddr=0x%08llX, chip %d, flash block %d, 0x%lX bytes", ++k,
                ull(cartToConsoleAddr(b.cartAddr)), fb.chip, fb.number,
                static_cast<unsigned long>(b.bytes.size()));
  }
}

}  // namespace

Outcome identifyFile(Frontend& fe, const OperationOptions& options) {
  const std::string path =
      chooseFileOrSay(fe, "Identify a ROM", ROM_FILE_PATTERN, Frontend::FileMode::Existing);
  if (path.empty()) return Outcome::Failed;
  FittingLayout found;
  // A file that could not be loaded as a save also goes this way; the reason savedIn received is
  // dropped, and identifyRomPath does the reporting.
  if (!savedIn(path, &found)) return doneIf(identifyRomPath(fe, path, options));
  reportSaveBlocks(path, found);
  return Outcome::Done;
}

// Unlike identifyFile, this does not try the save layouts: a ".sav" file given here goes to
// identifyRomPath.
void reportGivenFile(Frontend& fe, const std::string& path) {
  printWindow("");
  printWindow("Opened with '%s':", path.c_str());
  // Each outcome, the verdict included, is in the lines these log.
  if (namesSaveGame(path)) reportSaveGameFile(path);
  else identifyRomPath(fe, path);
}
