#pragma once
// What a ROM image says about itself: its header, its checksums and whether
// it is a known good dump, after Backup ROM, Verify ROM and before Flash ROM,
// and Identify, which judges a file without a cartridge.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "ops/checksums.h"
#include "ops/frontend.h"
#include "ops/known_dumps.h"

// Twice the largest cartridge: room for a file a little off, and no reading
// of a file chosen by mistake (a disc image, a film) into memory.
constexpr std::size_t MAX_IMAGE_BYTES = 0x800000;

// Where a game keeps its saves: the blocks a game cartridge leaves
// unprotected. A dump of a played cartridge differs from a fresh one there
// only.
struct ByteRange {
  unsigned long start;
  unsigned long size;
};

// The blocks the last detection with the protection read found unprotected.
std::vector<ByteRange> cartSaveRanges();

// For an image without its cartridge: the save blocks of a game cartridge of
// the image's size (4, 8, 16 or 2 x 16 Mbit); none for any other size.
std::vector<ByteRange> gameSaveRanges(std::size_t imageSize);

// Sets every byte of the ranges that lies inside the image to 0xFF, as the
// blocks of a cartridge never played.
void blankRanges(std::vector<unsigned char>* image, const std::vector<ByteRange>& ranges);

// Is this dump good? An image against the lists of known dumps.
enum class DumpVerdict {
  Known,                // equals a known dump
  KnownApartFromSaves,  // equals one once its save blocks are blanked: played, code intact
  Mismatch,             // its game ID has known dumps, and it equals none of them
  Unknown,              // neither its sums nor its game ID are in the lists
  NoList,               // no list was found to compare with
};

// What to do about a dump that differs from the known ones of its game.
constexpr const char* BAD_READ_ADVICE =
    "this may be a bad read; clean the contacts and read it again.";

// Logs the verdict ("Known dumps: ..." lines) and returns it. `sums`: the
// image's CRC32 and SHA-1, hashed once by the caller; `saves` are the
// image's save blocks.
DumpVerdict identifyImage(const std::vector<unsigned char>& image, const ImageSums& sums,
                          const std::vector<ByteRange>& saves, const std::vector<KnownDump>& dumps);

// What the report on a backed-up file found, for the dump report.
struct ImageFindings {
  std::vector<unsigned char> header;  // the file's first ROM_HEADER_BYTES, or all of a shorter one
  std::size_t size = 0;
  ImageSums sums;
  DumpVerdict verdict = DumpVerdict::Unknown;
};

// After a backup: the file's header, checksums and verdict, the save blocks
// taken from the cartridge's own protection map (read again here). A device
// or a pipe is not read again ("not a plain file; not examined."): its data
// is gone, and the check opens it without waiting for a writer. `dumpLists`:
// the user's own lists of known dumps, read while `fe` asks for no stop.
// False when the file cannot be read back; else `found`, when given (a dump
// report is to be written), holds what the lines said and all four sums.
bool reportBackupImage(Frontend& fe, const std::string& path,
                       const std::vector<std::string>& dumpLists, ImageFindings* found = nullptr);

// The checksums of an open file an operation compared, read in pieces from
// its start (it may be any size). False, after a line, when it cannot be read.
bool reportFileSums(std::FILE* file, const std::string& path);

// Before Flash ROM touches the cartridge: the open file's header and
// checksums, and when it has no licence string a refusal (`refuseUnlicensed`)
// or a warning. False when the flash must not go on.
bool reportRomBeforeFlash(std::FILE* file, const std::string& path, bool refuseUnlicensed);

// Identify: a ROM file chosen through the front end, judged without a
// cartridge (the save blocks of a game cartridge of its size). True when it
// is a known dump, played or not. The options give the user's own lists.
bool identifyRomFile(Frontend& fe, const OperationOptions& options = {});
// The same for a file already named (the GUI's file from the desktop).
bool identifyRomPath(Frontend& fe, const std::string& path, const OperationOptions& options = {});
