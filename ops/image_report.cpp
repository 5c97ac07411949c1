#include "ops/image_report.h"

#include <vector>

#include "link/log.h"
#include "ops/checksums.h"
#include "ops/image_file.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/rom_header.h"

bool G_refuseUnlicensedRom = false;

namespace {

bool failedToRead(const std::string& path) {
  printWindow("Failed to read '%s'", displayName(path.c_str()));
  return false;
}

bool plainFile(const std::string& path) {
  if (isPlainFile(path)) return true;
  printWindow("'%s' is not a plain file; not examined.", displayName(path.c_str()));
  return false;
}

bool readImage(const std::string& path, std::vector<unsigned char>* image) {
  if (!plainFile(path)) return false;
  switch (readImageFile(path, MAX_IMAGE_BYTES, image)) {
    case ImageRead::Read: return true;
    case ImageRead::TooLarge:
      printWindow("'%s' is larger than any cartridge image; not examined.",
                  displayName(path.c_str()));
      return false;
    case ImageRead::Unreadable: break;
  }
  return failedToRead(path);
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
  // The save blocks are the ones the backup's detection found unprotected.
  reportImage(path, image, cartSaveRanges());
  return true;
}

bool reportFileSums(const std::string& path) {
  if (!plainFile(path)) return false;
  ImageSums sums;
  if (!fileSums(path, &sums)) return failedToRead(path);
  logImageSums(displayName(path.c_str()), sums);
  return true;
}

bool reportRomBeforeFlash(const std::string& path) {
  // A file that cannot be examined counts as one without a licence string.
  std::vector<unsigned char> start;
  if (plainFile(path)) {
    if (!readFileStart(path, ROM_HEADER_BYTES, &start)) return failedToRead(path);
    logRomHeader(start.data(), start.size());
    if (!reportFileSums(path)) return false;
  }
  if (hasLicence(start.data(), start.size())) return true;
  printWindow("");
  if (G_refuseUnlicensedRom) {
    printWindow("Flashing refused: the ROM has no licence string. Nothing was erased.");
    printWindow("");
    return false;
  }
  printWindow("Warning! The ROM has no licence string: a console will not start it.");
  printWindow("");
  return true;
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
