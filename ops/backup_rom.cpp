#include "ops/backup_rom.h"

#include <cstdio>
#include <string>

#include "cart/cart_state.h"
#include "link/log.h"
#include "link/transfers.h"
#include "ops/image_report.h"
#include "ops/cart_detection.h"
#include "ops/output_file.h"
#include "ops/path_names.h"
#include "ops/progress_fraction.h"
#include "ops/rom_file.h"
#include "ops/rom_name.h"

namespace {

unsigned char readBuf[ROM_READ_BYTES];

// Reads the cartridge into the file request by request. True when every
// request was read and written; false after a transfer or write failure, or
// when the user cancelled before the end.
bool copyCart(Frontend& fe, std::FILE* file, unsigned int size, const char* name) {
  if (!fe.progressShown()) return false;
  unsigned int offset = 0;
  unsigned char chip = 0;
  float fraction = 0.0f;
  for (;;) {
    if (offset > CHIP_OFFSET_MASK) chip = 1;
    fe.progressSet(fraction);
    fe.handleEvents();
    if (!read_64xN_bytes(readBuf, offset & CHIP_OFFSET_MASK, chip, ROM_READ_PACKETS)) {
      printWindow("Wut?! usb recv error..");
      return false;
    }
    if (std::fwrite(readBuf, ROM_READ_BYTES, 1, file) != 1) {
      printWindow("Could not write to '%s'.", name);
      return false;
    }
    fraction = progressFraction(offset, size);
    offset += ROM_READ_BYTES;
    if (offset >= size) return true;
    if (!fe.progressShown()) return false;
  }
}

bool copyIntoFile(Frontend& fe, const std::string& path, unsigned int size) {
  OutputFile out;
  if (!out.open(path)) {
    printWindow("Can't open file!");
    return false;
  }
  const char* name = displayName(path.c_str());
  printWindow("Backing up ROM to '%s'", name);
  fe.progressOpen("Backing up a ROM");
  fe.progressSet(0.0f);
  bool complete = copyCart(fe, out.stream(), size, name) && fe.progressShown();
  // A cancel after the last request is a cancel too: the file takes the
  // target's name only after that last test.
  if (complete && !out.commit()) {
    printWindow("Could not write to '%s'.", name);
    complete = false;
  }
  if (complete) {
    printWindow("Backup done. Wrote %d bytes.", static_cast<int>(size));
  } else {
    printWindow("Backup aborted. Deleting the backup file.");
    out.discard();
  }
  fe.progressClose();
  return complete;
}

}  // namespace

bool backupRom(Frontend& fe) {
  unsigned char totalMbit = 0;
  // The protection map, read quietly, tells the report which blocks hold saves.
  if (!detectCartForOperation(&totalMbit, true, false, true)) return false;
  // Detection has said "No cart detected!": there is nothing to back up.
  if (totalMbit == 0) return false;
  const unsigned int size = static_cast<unsigned int>(totalMbit) << MBIT_SHIFT;
  const std::string proposed = proposedBackupName(G_cartRomName);
  const std::string path = fe.chooseFile("Select file for backup", ROM_FILE_PATTERN,
                                         Frontend::FileMode::Create, proposed.c_str());
  if (path.empty()) {
    printWindow("No file selected.");
    return false;
  }
  if (!copyIntoFile(fe, path, size)) return false;
  reportBackupImage(path);
  return true;
}
