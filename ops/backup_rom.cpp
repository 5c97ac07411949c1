#include "ops/backup_rom.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cart/cart_state.h"
#include "cart/clock.h"
#include "link/log.h"
#include "ops/cart_detection.h"
#include "ops/cart_read.h"
#include "ops/dump_report.h"
#include "ops/file_reason.h"
#include "ops/image_report.h"
#include "ops/output_file.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/transfer_rate.h"
#include "platform/files.h"

namespace {

// `error`: the C library's code for what the system refused.
void couldNotWrite(const char* name, int error) {
  printWindow("Could not write to '%s'.", name);
  printWindow("%s", systemReason(error).c_str());
}

// A regular file of that name, which a backup that does not complete keeps.
bool olderFileThere(const std::string& path) {
  FileKind kind = FileKind::Absent;
  return fileKind(path, &kind) && kind == FileKind::Regular;
}

// The first read goes into the file, and is kept in `image` when later reads
// are to be compared with it.
bool copyCart(Frontend& fe, std::FILE* file, unsigned int size, const char* name,
              std::vector<unsigned char>* image) {
  return readCart(fe, 0, size, [&](unsigned int, const unsigned char* bytes) {
    if (std::fwrite(bytes, ROM_READ_BYTES, 1, file) != 1) {
      couldNotWrite(name, errno);
      return false;
    }
    if (image) image->insert(image->end(), bytes, bytes + ROM_READ_BYTES);
    return true;
  });
}

// Read `pass` of the cartridge, compared with the first; a dirty contact
// reads differently from one time to the next.
bool compareRead(Frontend& fe, unsigned int size, const std::vector<unsigned char>& image,
                 unsigned int pass, unsigned int passes) {
  fe.progressClose();
  printWindow("Reading the cartridge again to compare (read %u of %u).", pass, passes);
  fe.progressOpen("Verifying read", size, Frontend::Unit::Bytes);
  return readCart(fe, 0, size, [&](unsigned int offset, const unsigned char* bytes) {
    const unsigned char* first = image.data() + offset;
    const auto diff = std::mismatch(bytes, bytes + ROM_READ_BYTES, first);
    if (diff.first == bytes + ROM_READ_BYTES) return true;
    const unsigned int at = offset + static_cast<unsigned int>(diff.first - bytes);
    printWindow("Read %u differs from the first at address 0x%06X (0x%02X, then 0x%02X).", pass, at,
                *diff.second, *diff.first);
    printWindow("The cartridge does not read the same twice: clean its contacts and try again.");
    return false;
  });
}

bool readAndCompare(Frontend& fe, std::FILE* file, unsigned int size, const char* name,
                    unsigned int passes) {
  std::vector<unsigned char> image;
  if (passes > 1) image.reserve(size);
  if (!copyCart(fe, file, size, name, passes > 1 ? &image : nullptr)) return false;
  for (unsigned int pass = 2; pass <= passes; ++pass)
    if (!fe.progressShown() || !compareRead(fe, size, image, pass, passes)) return false;
  return true;
}

// `seconds`: how long the reads took, all passes, once the backup is done.
bool copyIntoFile(Frontend& fe, const std::string& path, unsigned int size, unsigned int passes,
                  double* seconds) {
  const bool older = olderFileThere(path);
  OutputFile out;
  std::string reason;
  if (!out.open(path, &reason)) {
    printWindow("Can't open file!");
    printWindow("Could not create '%s'.", path.c_str());
    printWindow("%s", reason.c_str());
    return false;
  }
  const char* name = displayName(path.c_str());
  printWindow("Backing up ROM to '%s'", name);
  fe.progressOpen("Backing up a ROM", size, Frontend::Unit::Bytes);
  const double start = monotonicSeconds();
  bool complete = readAndCompare(fe, out.stream(), size, name, passes) && fe.progressShown();
  *seconds = monotonicSeconds() - start;
  // A cancel after the last request is a cancel too: the file takes the
  // target's name only after that last test.
  if (complete && !out.commit()) {
    couldNotWrite(name, errno);
    complete = false;
  }
  if (complete) {
    printWindow("Backup done. Wrote %d bytes.", static_cast<int>(size));
    if (passes > 1) printWindow("All %u reads of the cartridge were the same.", passes);
    logTransferRate("Backup", static_cast<unsigned long>(size) * passes, *seconds);
    out.sayIfReplaced();
  } else {
    printWindow("Backup aborted. Deleting the backup file.");
    out.discard();
    if (older) printWindow("Kept the older file '%s' as it was.", name);
  }
  fe.progressClose();
  return complete;
}

}  // namespace

Outcome backupRom(Frontend& fe, const OperationOptions& options) {
  unsigned char totalMbit = 0;
  // The protection map, read quietly, tells the report which blocks hold saves.
  if (!detectCartForOperation(fe, &totalMbit, true, false, CartReport::SizeAndName))
    return Outcome::Failed;
  // Detection has said "No cart detected!": there is nothing to back up.
  if (totalMbit == 0) return Outcome::Failed;
  const unsigned int size = static_cast<unsigned int>(totalMbit) << MBIT_SHIFT;
  const std::string proposed = proposedBackupName(G_cartRomName);
  const std::string path = chooseFileOrSay(fe, "Select file for backup", ROM_FILE_PATTERN,
                                           Frontend::FileMode::Create, proposed.c_str());
  if (path.empty()) return Outcome::Failed;
  DumpFacts facts{options.reportProgram, std::time(nullptr), options.passes, 0.0, {}};
  if (!copyIntoFile(fe, path, size, options.passes, &facts.seconds)) return Outcome::Failed;
  // A file that cannot be read back (a device, a pipe) gets no report.
  const bool report = !options.reportProgram.empty();
  if (reportBackupImage(fe, path, options.dumpLists, report ? &facts.image : nullptr) && report)
    writeDumpReport(path, facts);
  else removeOlderDumpReport(path);
  return Outcome::Done;
}
