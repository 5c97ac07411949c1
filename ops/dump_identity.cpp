/*
 * Compares an image with the known dumps in steps, from the strictest to the loosest, and stops at
 * the first that matches. The whole image is tried first, then a copy with its save blocks
 * blanked, and last only the game ID from its header. An image that equals no dump but shares a
 * game ID with some is reported as a mismatch, which points at a bad read.
 */
#include "ops/dump_identity.h"

#include "link/log.h"
#include "ops/checksums.h"
#include "ops/rom_header.h"

namespace {

const KnownDump* findDump(const std::vector<KnownDump>& dumps, std::size_t size,
                          const ImageSums& sums) {
  // Where a list gives no SHA-1, size and CRC32 decide alone. The first match wins, and the
  // pointer is good only as long as `dumps` is unchanged.
  for (const KnownDump& d : dumps)
    if (d.size == size && d.crc32 == sums.crc32 && (d.sha1.empty() || d.sha1 == sums.sha1))
      return &d;
  return nullptr;
}

const KnownDump* findPlayedDump(const std::vector<unsigned char>& image,
                                const std::vector<ByteRange>& saves,
                                const std::vector<KnownDump>& dumps) {
  // With nothing to blank, this would only repeat the comparison that has just failed.
  if (saves.empty()) return nullptr;
  // Blanking is done on a copy, so the caller's image keeps its saves.
  std::vector<unsigned char> fresh = image;
  blankRanges(&fresh, saves);
  return findDump(dumps, fresh.size(), imageSums(fresh));
}

// The known dumps of the image's own game, by the game ID in its header.
std::vector<const KnownDump*> dumpsOfGame(const std::vector<unsigned char>& image,
                                          const std::vector<KnownDump>& dumps) {
  std::vector<const KnownDump*> same;
  // An image shorter than a header has no game ID to read.
  if (image.size() < ROM_HEADER_BYTES) return same;
  const std::string id = gameIdText(parseRomHeader(image.data()).gameId);
  for (const KnownDump& d : dumps)
    if (d.gameId == id) same.push_back(&d);
  return same;
}

}  // namespace

DumpVerdict identifyImage(const std::vector<unsigned char>& image,
                          const std::vector<ByteRange>& saves,
                          const std::vector<KnownDump>& dumps) {
  if (dumps.empty()) {
    printWindow("Known dumps: no list to compare with.");
    return DumpVerdict::Unknown;
  }
  if (const KnownDump* d = findDump(dumps, image.size(), imageSums(image))) {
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
  for (const KnownDump* d : same)
    printWindow("Known dumps: does not match %s '%s' (CRC32 %08lx).", d->gameId.c_str(),
                d->description.c_str(), d->crc32);
  printWindow("Known dumps: this may be a bad read; clean the contacts and read it again.");
  return DumpVerdict::Mismatch;
}
