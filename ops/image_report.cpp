#include "ops/image_report.h"

#include <vector>

#include "link/log.h"
#include "ops/cart_detection.h"
#include "ops/checksums.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/rom_header.h"

namespace {

bool readImage(const std::string& path, std::vector<unsigned char>* image) {
  if (readImageFile(path, image)) return true;
  printWindow("Failed to read '%s'", displayName(path.c_str()));
  return false;
}

DumpVerdict reportImage(const std::string& path, const std::vector<unsigned char>& image,
                        const std::vector<ByteRange>& saves) {
  logRomHeader(image.data(), image.size());
  logImageSums(displayName(path.c_str()), imageSums(image));
  return identifyImage(image, saves, loadKnownDumps());
}

}  // namespace

bool reportBackupImage(const std::string& path) {
  std::vector<unsigned char> image;
  if (!readImage(path, &image)) return false;
  // The backup's own detection skips the protection map; the save blocks
  // are the ones the cartridge leaves unprotected.
  unsigned char totalMbit = 0;
  const bool mapRead = detectCartForOperation(&totalMbit, true, false);
  reportImage(path, image, mapRead ? cartSaveRanges() : std::vector<ByteRange>{});
  return true;
}

void reportFileSums(const std::string& path) {
  std::vector<unsigned char> image;
  if (readImage(path, &image)) logImageSums(displayName(path.c_str()), imageSums(image));
}

bool identifyRomFile(Frontend& fe) {
  const std::string path =
      fe.chooseFile("Identify a ROM", ROM_FILE_PATTERN, Frontend::FileMode::Existing, nullptr);
  if (path.empty()) {
    printWindow("No file selected.");
    return false;
  }
  std::vector<unsigned char> image;
  if (!readImage(path, &image)) return false;
  const DumpVerdict verdict = reportImage(path, image, gameSaveRanges(image.size()));
  return verdict == DumpVerdict::Known || verdict == DumpVerdict::KnownApartFromSaves;
}
