/*
 * Logs a ROM image's header and checksums and judges the image against lists of known dumps. The
 * backup report and Identify both load the whole file and pass it through reportImage; they differ
 * in where the save blocks come from, the detected cartridge's protection map or a table by image
 * size. The check before a flash judges no dump: it reads the header, sums the open file in place
 * and tests for the licence string. Failures are logged here, so callers need only the false that
 * comes back.
 */
#include "ops/image_report.h"

#include <algorithm>

#include "cart/blockmap.h"
#include "cart/cart_state.h"
#include "link/log.h"
#include "ops/checksums.h"
#include "ops/input_file.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/rom_header.h"

namespace {

// The outer vector's length is also the number of chips, from which gameSaveRanges works out the
// image size a row stands for.
struct GameLayout {
  unsigned char chipMbit;
  std::vector<std::vector<unsigned char>> saveBlocks;  // per chip
};

// The rows differ in total size, so an image matches one at most: the two 16 Mbit rows stand for
// 16 and 2 x 16 Mbit.
const GameLayout GAME_LAYOUTS[] = {
    {4, {{6}}},
    {8, {{14, 16, 17}}},
    {16, {{32, 33}}},
    {16, {{32, 33}, {30, 31}}},
};

// Chip 0's size sets the block layout for both chips. The start is used as an offset into the
// whole image, not into the chip.
void addBlock(std::vector<ByteRange>* out, unsigned char chip0Mbit, unsigned char chip,
              unsigned char block) {
  out->push_back({static_cast<unsigned long>(blockNumToAddr(chip0Mbit, chip, block)),
                  static_cast<unsigned long>(blockSize(chip0Mbit, block))});
}

// The first match in list order wins. A dump listed without a SHA-1 matches on size and CRC32
// alone; otherwise the SHA-1 must agree too, compared as text, which loading the lists has put in
// lower case.
const KnownDump* findDump(const std::vector<KnownDump>& dumps, std::size_t size,
                          const ImageSums& sums) {
  for (const KnownDump& d : dumps)
    if (d.size == size && d.crc32 == sums.crc32 && (d.sha1.empty() || d.sha1 == sums.sha1))
      return &d;
  return nullptr;
}

// The blanked copy is hashed only as far as a match needs: mostly no dump
// has the image's size, or none its CRC32.
const KnownDump* findPlayedDump(const std::vector<unsigned char>& image,
                                const std::vector<ByteRange>& saves,
                                const std::vector<KnownDump>& dumps) {
  const auto sameSize = [&](const KnownDump& d) { return d.size == image.size(); };
  if (saves.empty() || std::none_of(dumps.begin(), dumps.end(), sameSize)) return nullptr;
  // Blanking works on a copy, as the caller's image must stay as it was read.
  std::vector<unsigned char> fresh = image;
  blankRanges(&fresh, saves);
  const unsigned long crc = imageSums(fresh, SumSet::Crc32).crc32;
  const auto sameCrc = [&](const KnownDump& d) { return sameSize(d) && d.crc32 == crc; };
  if (std::none_of(dumps.begin(), dumps.end(), sameCrc)) return nullptr;
  return findDump(dumps, fresh.size(), imageSums(fresh, SumSet::Logged));
}

// The known dumps of the image's own game, by the game ID in its header.
std::vector<const KnownDump*> dumpsOfGame(const std::vector<unsigned char>& image,
                                          const std::vector<KnownDump>& dumps) {
  std::vector<const KnownDump*> same;
  // Too short to hold a header, so there is no game ID to look up, and identifyImage ends at
  // Unknown.
  if (image.size() < ROM_HEADER_BYTES) return same;
  const std::string id = gameIdText(parseRomHeader(image.data()).gameId);
  for (const KnownDump& d : dumps)
    if (d.gameId == id) same.push_back(&d);
  return same;
}

// `reason` follows when there is one.
bool failedToRead(const std::string& path, const std::string& reason = "") {
  printWindow("Failed to read '%s'", displayName(path.c_str()));
  if (!reason.empty()) printWindow("%s", reason.c_str());
  return false;
}

// Returns false, like failedToRead, so that callers can log and fail in one return statement.
bool notExamined(const std::string& path, const char* why) {
  printWindow("'%s' is %s; not examined.", displayName(path.c_str()), why);
  return false;
}

bool readWhole(std::FILE* file, const std::string& path, std::vector<unsigned char>* image) {
  const unsigned int size = inputFileSize(file);
  // Tested before the buffer is sized, so a huge file costs no memory. An image of exactly
  // MAX_IMAGE_BYTES is still read.
  if (size > MAX_IMAGE_BYTES) return notExamined(path, "larger than any cartridge image");
  std::string reason;
  return readInputFile(file, size, image, &reason) || failedToRead(path, reason);
}

bool readImage(const std::string& path, std::vector<unsigned char>* image) {
  std::string reason;
  bool noRegularFile = false;
  std::FILE* file = openInputFile(path.c_str(), &reason, &noRegularFile);
  // Splits a path that names something other than a regular file, where no read was tried, from a
  // real failure to open, which also logs its reason.
  if (!file)
    return noRegularFile ? notExamined(path, "not a plain file") : failedToRead(path, reason);
  const bool read = readWhole(file, path, image);
  std::fclose(file);
  return read;
}

// No verdict (Unknown) when the user stopped before every list was read.
// One pass of `sums` over the image serves the log, the lists and the report.
ImageFindings reportImage(Frontend& fe, const std::string& path,
                          const std::vector<unsigned char>& image,
                          const std::vector<ByteRange>& saves,
                          const std::vector<std::string>& dumpLists, SumSet sums) {
  ImageFindings found;
  found.size = image.size();
  found.header.assign(image.begin(),
                      image.begin() + std::min<std::size_t>(image.size(), ROM_HEADER_BYTES));
  found.sums = imageSums(image, sums);
  logRomHeader(image.data(), image.size());
  logImageSums(displayName(path.c_str()), found.sums);
  std::vector<KnownDump> dumps;
  // On a stop the lists are incomplete, and a missing match would prove nothing: identifyImage is
  // skipped and the verdict keeps its initial Unknown.
  if (loadKnownDumps(fe, dumpLists, &dumps))
    found.verdict = identifyImage(image, found.sums, saves, dumps);
  return found;
}

}  // namespace

// Depends on G_chipSize and G_prot as the last detection left them, so it must run before another
// detection changes them.
std::vector<ByteRange> cartSaveRanges() {
  std::vector<ByteRange> out;
  for (unsigned char chip = 0; chip < 2; ++chip) {
    if (G_chipSize[chip] == 0) continue;
    // G_prot holds both chips in one row, BLOCKS_PER_CHIP entries each; 0 marks an unprotected
    // block.
    for (unsigned char block = 0; block < BLOCKS_PER_CHIP; ++block)
      if (G_prot[chip * BLOCKS_PER_CHIP + block] == 0) addBlock(&out, G_chipSize[0], chip, block);
  }
  return out;
}

std::vector<ByteRange> gameSaveRanges(std::size_t imageSize) {
  std::vector<ByteRange> out;
  for (const GameLayout& layout : GAME_LAYOUTS) {
    // Size of one chip in bytes times the number of chips. Only an exact match counts, so a
    // trimmed or padded image gets no save blocks.
    const std::size_t bytes =
        (static_cast<std::size_t>(layout.chipMbit) << MBIT_SHIFT) * layout.saveBlocks.size();
    if (bytes != imageSize) continue;
    for (unsigned char chip = 0; chip < layout.saveBlocks.size(); ++chip)
      for (unsigned char block : layout.saveBlocks[chip])
        addBlock(&out, layout.chipMbit, chip, block);
  }
  return out;
}

void blankRanges(std::vector<unsigned char>* image, const std::vector<ByteRange>& ranges) {
  for (const ByteRange& r : ranges) {
    if (r.start >= image->size()) continue;
    // Cuts a range that runs past the image: start 90 and size 20 in 100 bytes fill 90 to 99.
    const unsigned long end = std::min<unsigned long>(r.start + r.size, image->size());
    std::fill(image->begin() + r.start, image->begin() + end, 0xFF);
  }
}

// The tests run from the strongest finding to the weakest: equal as read, equal with blank saves,
// then only the same game ID. An empty set of lists returns first, so that it is not taken for an
// unknown dump.
DumpVerdict identifyImage(const std::vector<unsigned char>& image, const ImageSums& sums,
                          const std::vector<ByteRange>& saves,
                          const std::vector<KnownDump>& dumps) {
  if (dumps.empty()) {
    printWindow("Known dumps: no list to compare with.");
    return DumpVerdict::NoList;
  }
  if (const KnownDump* d = findDump(dumps, image.size(), sums)) {
    printWindow("Known dumps: matches '%s'.", d->description.c_str());
    return DumpVerdict::Known;
  }
  if (const KnownDump* d = findPlayedDump(image, saves, dumps)) {
    printWindow("Known dumps: matches '%s' once the save blocks are blanked "
                "(a played cartridge, its code intact).",
                d->description.c_str());
    return DumpVerdict::KnownApartFromSaves;
  }
  const std::vector<const KnownDump*> same = dumpsOfGame(image, dumps);
  if (same.empty()) {
    printWindow("Known dumps: not in the lists.");
    return DumpVerdict::Unknown;
  }
  // Every known dump of the game is listed with its CRC32, as one game may have several.
  for (const KnownDump* d : same)
    printWindow("Known dumps: does not match %s '%s' (CRC32 %08lx).", d->gameId.c_str(),
                d->description.c_str(), d->crc32);
  printWindow("Known dumps: %s", BAD_READ_ADVICE);
  return DumpVerdict::Mismatch;
}

bool reportBackupImage(Frontend& fe, const std::string& path,
                       const std::vector<std::string>& dumpLists, ImageFindings* found) {
  std::vector<unsigned char> image;
  if (!readImage(path, &image)) return false;
  // The save blocks are the ones the backup's detection found unprotected.
  const ImageFindings findings = reportImage(fe, path, image, cartSaveRanges(), dumpLists,
                                             found ? SumSet::All : SumSet::Logged);
  // Set only on success; after a failed read the caller's findings are untouched.
  if (found) *found = findings;
  return true;
}

// Leaves the file open, as it belongs to the caller.
bool reportFileSums(std::FILE* file, const std::string& path) {
  ImageSums sums;
  if (!fileSums(file, &sums, SumSet::Logged)) return failedToRead(path);
  logImageSums(displayName(path.c_str()), sums);
  return true;
}

bool reportRomBeforeFlash(std::FILE* file, const std::string& path, bool refuseUnlicensed) {
  std::vector<unsigned char> start;
  std::string reason;
  const unsigned int size = inputFileSize(file);
  // A file shorter than a header is read whole, since readInputFile fails when fewer bytes arrive
  // than asked for.
  const unsigned int headerBytes = size < ROM_HEADER_BYTES ? size : ROM_HEADER_BYTES;
  if (!readInputFile(file, headerBytes, &start, &reason)) return failedToRead(path, reason);
  logRomHeader(start.data(), start.size());
  // Without sums the flash must not go on: the file could not be read through.
  if (!reportFileSums(file, path)) return false;
  // Tested after the header and sums are logged, so a refused ROM still has its report.
  if (hasLicence(start.data(), start.size())) return true;
  printWindow("");
  if (refuseUnlicensed) {
    printWindow("Flashing refused: the ROM has no licence string. Nothing was erased.");
    printWindow("");
    return false;
  }
  printWindow("Warning! The ROM has no licence string: a console will not start it.");
  printWindow("");
  return true;
}

bool identifyRomFile(Frontend& fe, const OperationOptions& options) {
  const std::string path =
      chooseFileOrSay(fe, "Identify a ROM", ROM_FILE_PATTERN, Frontend::FileMode::Existing);
  return !path.empty() && identifyRomPath(fe, path, options);
}

bool identifyRomPath(Frontend& fe, const std::string& path, const OperationOptions& options) {
  std::vector<unsigned char> image;
  if (!readImage(path, &image)) return false;
  const DumpVerdict verdict =
      reportImage(fe, path, image, gameSaveRanges(image.size()), options.dumpLists, SumSet::Logged)
          .verdict;
  // Mismatch, Unknown and NoList all return false, though the report was logged; false alone does
  // not mean the file was unreadable.
  return verdict == DumpVerdict::Known || verdict == DumpVerdict::KnownApartFromSaves;
}
