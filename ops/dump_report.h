#pragma once
// The dump report: a plain-text file beside a finished backup that says what
// was dumped, from which cartridge, by what and how, so a user can paste it
// into a post or compare it with a list later. It is written only for a
// backup that completed, and whole or not at all, as the backup itself.
#include <ctime>
#include <string>

#include "ops/image_report.h"

// What a backup knows at its end; the cartridge comes from the detection's
// state (chip codes, sizes, ROM name).
struct DumpFacts {
  std::string program;  // "vanterra-cli v1.2 build 1001"
  std::time_t when = 0;
  unsigned int passes = 1;
  double seconds = 0.0;  // the reads, every pass
  ImageFindings image;
};

// The report's name: the backup's with ".txt" appended ("game.ngp.txt").
std::string dumpReportPath(const std::string& backupPath);

// The report's text, one "Field: value" line each.
std::string dumpReportText(const std::string& backupPath, const DumpFacts& facts);

// Writes the report beside the backup and says so in the log; a report that
// cannot be written is a line with its reason, and the backup stays as good
// as it was. An older report it could not replace is removed as below.
bool writeDumpReport(const std::string& backupPath, const DumpFacts& facts);

// For a backup that writes no report: an older report of ours beside it (its
// first line "Dump report") describes an earlier file, so it is removed, with
// a line saying so. A file of that name that is not ours is never touched.
void removeOlderDumpReport(const std::string& backupPath);
