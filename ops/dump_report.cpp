/*
 * Writes a text report next to a backup and removes one that no longer fits it. dumpReportText
 * puts the title first, then the program and date, the cartridge, the file with its sums, and the
 * figures of the run. The cartridge lines come from the G_ globals, so the text must be built
 * while these still describe the cartridge that was dumped. The title line is also how a later run
 * recognises its own report, which lets removeOlderDumpReport leave other files of that name
 * alone.
 */
#include "ops/dump_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cart/cart_state.h"
#include "cart/printable_text.h"
#include "link/firmware.h"
#include "link/log.h"
#include "ops/file_reason.h"
#include "ops/input_file.h"
#include "ops/output_file.h"
#include "ops/path_names.h"
#include "ops/rom_file.h"
#include "ops/rom_header.h"
#include "ops/transfer_rate.h"
#include "platform/files.h"
#include "platform/system.h"

namespace {

constexpr const char* REPORT_TITLE = "Dump report";

const char* verdictText(DumpVerdict verdict) {
  switch (verdict) {
    case DumpVerdict::Known: return "a known dump";
    case DumpVerdict::KnownApartFromSaves:
      return "a known dump once the save blocks are blanked (a played cartridge)";
    case DumpVerdict::Mismatch: return "differs from the known dumps of its game (a bad read?)";
    case DumpVerdict::NoList: return "no list to compare with";
    case DumpVerdict::Unknown: break;
  }
  return "not in the lists";
}

std::string field(const char* name, const std::string& value) {
  return std::string(name) + ": " + value + "\n";
}

std::string dateText(std::time_t when) {
  const std::tm local = localTime(when);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string chipText(int chip) {
  // A size of 0 marks a chip that did not answer; its codes would mean nothing.
  if (G_chipSize[chip] == 0) return "none";
  char text[96];
  std::snprintf(text, sizeof text,
                "manufacturer 0x%02X, device 0x%02X, factory protection 0x%02X, %d Mbit",
                G_manufID[chip], G_deviceID[chip], G_factoryProt[chip], G_chipSize[chip]);
  return text;
}

std::string cartridgeText() {
  const unsigned long mbit = G_chipSize[0] + G_chipSize[1];
  return std::to_string(mbit) + " Mbit (" + std::to_string(mbit << MBIT_SHIFT) + " bytes)";
}

std::string firmwareText() {
  char text[16];
  // The version is the one the program expects, taken from the constants; the linker is not asked
  // here.
  std::snprintf(text, sizeof text, "v%d.%02d", EXPECTED_FW_MAJOR, EXPECTED_FW_MINOR);
  return text;
}

std::string crcText(unsigned long crc) {
  char text[16];
  // Padded to eight digits, so 0x1a2b gives "00001a2b".
  std::snprintf(text, sizeof text, "%08lx", crc);
  return text;
}

std::string cartridgeLines() {
  return field("Linker firmware", firmwareText()) + field("Chip 0", chipText(0)) +
         field("Chip 1", chipText(1)) + field("Cartridge size", cartridgeText()) +
         field("ROM name", "'" + printableText(G_cartRomName) + "'");
}

std::string fileLines(const std::string& backupPath, const ImageFindings& image) {
  std::string text = field("File", displayName(backupPath.c_str())) +
                     field("File size", std::to_string(image.size) + " bytes");
  for (const std::string& line : romHeaderLines(image.header.data(), image.size))
    text += line + "\n";
  text += field("CRC32", crcText(image.sums.crc32)) + field("MD5", image.sums.md5) +
          field("SHA-1", image.sums.sha1) + field("SHA-256", image.sums.sha256) +
          field("Known dumps", verdictText(image.verdict));
  if (image.verdict == DumpVerdict::Mismatch) text += field("Advice", BAD_READ_ADVICE);
  return text;
}

std::string runLines(const DumpFacts& facts) {
  // Every pass reads the whole image, so the rate counts them all: 1048576 bytes in 2 passes over
  // 10 seconds are 209715.2 bytes per second. A time of 0 gives "--" instead of a division by
  // zero.
  const double bytes = static_cast<double>(facts.image.size) * facts.passes;
  return field("Read passes", std::to_string(facts.passes)) +
         field("Time taken", durationText(facts.seconds)) +
         field("Rate", facts.seconds > 0.0 ? rateText(bytes / facts.seconds) : "--");
}

// Ours: a regular file whose first line is the title. Opening it never waits.
bool isOurReport(const std::string& path) {
  std::string reason;
  std::FILE* file = openInputFile(path.c_str(), &reason);
  if (!file) return false;
  // The newline is part of the comparison, so a first line that merely begins with the title does
  // not count. Title and newline take 12 bytes and must fit in `first` if the title is ever
  // changed.
  const std::string title = std::string(REPORT_TITLE) + "\n";
  char first[32] = {};
  const std::size_t got = std::fread(first, 1, title.size(), file);
  std::fclose(file);
  // A file shorter than the title line fails on the length alone.
  return got == title.size() && std::memcmp(first, title.data(), got) == 0;
}

}  // namespace

// The ending is added, not exchanged: "game.bin" gives "game.bin.txt", so backups that differ only
// in their ending get separate reports.
std::string dumpReportPath(const std::string& backupPath) { return backupPath + ".txt"; }

std::string dumpReportText(const std::string& backupPath, const DumpFacts& facts) {
  // The title must stay the first line, on its own, or isOurReport will no longer recognise the
  // file.
  return std::string(REPORT_TITLE) + "\n" + field("Program", facts.program) +
         field("Date", dateText(facts.when)) + cartridgeLines() +
         fileLines(backupPath, facts.image) + runLines(facts);
}

bool writeDumpReport(const std::string& backupPath, const DumpFacts& facts) {
  const std::string path = dumpReportPath(backupPath);
  const std::string text = dumpReportText(backupPath, facts);
  const char* name = displayName(path.c_str());
  OutputFile out;
  std::string reason;
  bool written = out.open(path, &reason);
  if (written && std::fputs(text.c_str(), out.stream()) < 0) {
    // errno is read at once, before another call can change it.
    reason = systemReason(errno);
    written = false;
  }
  // Commit is tried only after a complete write, so `reason` keeps the message of the first step
  // that failed.
  written = written && out.commit(&reason);
  if (written) {
    printWindow("Dump report written to '%s'.", name);
    return true;
  }
  printWindow("Could not write the dump report '%s'.", name);
  printWindow("%s", reason.c_str());
  // A report left from an earlier backup would now stand beside a newer one and describe the wrong
  // data, so it goes too.
  removeOlderDumpReport(backupPath);
  return false;
}

void removeOlderDumpReport(const std::string& backupPath) {
  const std::string path = dumpReportPath(backupPath);
  // Also returns here when there is no such file, or when it cannot be opened.
  if (!isOurReport(path)) return;
  const char* name = displayName(path.c_str());
  removeFile(path);
  // Success is judged by the file being gone, not by what removeFile returns; when that is not
  // certain, the user is told that the old report may still be there.
  if (pathCertainlyAbsent(path)) {
    printWindow("Removed the older dump report '%s': it described an earlier backup.", name);
    return;
  }
  printWindow("Could not remove the older dump report '%s': it describes an earlier backup.", name);
}
