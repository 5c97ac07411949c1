/*
 * Checks the cartridge by asking it the same things more than once and comparing the answers.
 * checkCartridge runs detection first, because the later checks use the chip sizes, codes and
 * protection map that it leaves in the G_ globals; header, reads with their rate, and protection
 * follow. A false from a check means that the rest cannot go on, while bytes that merely differ
 * are recorded as a failure in the CheckList and the run continues. The verdict on the cartridge
 * is therefore in the list, not in the return value.
 */
#include "ops/doctor_cart.h"

#include <algorithm>
#include <cstdio>

#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/detect.h"
#include "cart/printable_text.h"
#include "link/chip_address.h"
#include "link/transfers.h"
#include "ops/cart_detection.h"
#include "ops/cart_read.h"
#include "ops/rom_file.h"
#include "ops/rom_header.h"
#include "ops/transfer_rate.h"

namespace {

constexpr int DETECTIONS = 3;
constexpr unsigned int FIRST_STRETCH = 64 * 1024;
// A read below this share of what the port carries points at the port.
constexpr double SLOW_SHARE = 0.5;

const char* const DETECTION = "Detection";
const char* const HEADER = "Header";
const char* const FIRST_READS = "First 64 KiB";
const char* const WHOLE_READS = "Whole cartridge";
const char* const READ_RATE = "Read rate";
const char* const PROTECTION = "Protection map";

std::string hex2(unsigned int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// What one detection left behind.
struct Detected {
  // These are indexed by chip number; a size of 0 means that the chip did not answer.
  unsigned char size[2], manuf[2], device[2], further[2];
  // Block b of a chip is at chip * BLOCKS_PER_CHIP + b, the layout of G_prot.
  unsigned char prot[2 * BLOCKS_PER_CHIP];
  std::string name;
};

// One quiet detection with the protection read, and the ROM name it skips.
bool detect(Detected* out) {
  unsigned char total = 0;
  if (checkCart(&total, nullptr, nullptr, nullptr, true, false) == CART_DETECTION_FAILED)
    return false;
  // Without a chip there is no name to read, yet the detection counts as carried out:
  // checkDetection tells an empty linker from a failed exchange by the sizes.
  if (chipsFound() && !readRomName()) return false;
  for (int c = 0; c < 2; ++c) {
    out->size[c] = G_chipSize[c];
    out->manuf[c] = G_manufID[c];
    out->device[c] = G_deviceID[c];
    out->further[c] = G_factoryProt[c];
  }
  // The values are copied out of the globals because the next detection writes to the same ones.
  std::copy(G_prot, G_prot + 2 * BLOCKS_PER_CHIP, out->prot);
  out->name = G_cartRomName;
  return true;
}

std::string codesOf(const Detected& d, int chip) {
  return hex2(d.manuf[chip]) + " " + hex2(d.device[chip]) + " " + hex2(d.further[chip]);
}

std::string describe(const Detected& d) {
  std::string text = std::to_string(d.size[0] + d.size[1]) + " Mbit";
  for (int c = 0; c < 2; ++c)
    text += "; chip " + std::to_string(c) + ": " + (d.size[c] ? codesOf(d, c) : "none");
  return text + "; ROM name '" + printableText(d.name) + "'";
}

// The first thing in which `later` differs from `first`; empty when none.
std::string difference(const Detected& first, const Detected& later) {
  for (int c = 0; c < 2; ++c) {
    if (codesOf(first, c) != codesOf(later, c) || first.size[c] != later.size[c])
      return "chip " + std::to_string(c) + " codes " + codesOf(first, c) + ", then " +
             codesOf(later, c);
  }
  for (int i = 0; i < 2 * BLOCKS_PER_CHIP; ++i) {
    // Only protected or not counts here: two different nonzero values are no difference.
    if ((first.prot[i] != 0) == (later.prot[i] != 0)) continue;
    // The flat index is split back into chip and block: BLOCKS_PER_CHIP + 3 is chip 1, block 3.
    return "chip " + std::to_string(i / BLOCKS_PER_CHIP) + " block " +
           std::to_string(i % BLOCKS_PER_CHIP) + (first.prot[i] ? " protected" : " unprotected") +
           ", then" + (later.prot[i] ? " protected" : " unprotected");
  }
  if (first.name != later.name)
    return "ROM name '" + printableText(first.name) + "', then '" + printableText(later.name) + "'";
  return "";
}

bool checkDetection(CheckList& list) {
  Detected runs[DETECTIONS];
  for (Detected& run : runs) {
    // One failed exchange ends the check, since runs that are incomplete cannot be compared.
    if (detect(&run)) continue;
    list.fail(DETECTION, "an exchange with the linker failed (see the lines above)", STEADIER_LINK);
    return false;
  }
  if (runs[0].size[0] + runs[0].size[1] == 0) {
    list.fail(DETECTION, "no cartridge answered",
              "Push the cartridge fully into the linker; if it is in, clean its contacts and "
              "reseat it; then run doctor again.");
    return false;
  }
  // Each later run is compared with the first, and counted from 1 in the message: i = 1 is
  // "detection 2".
  for (int i = 1; i < DETECTIONS; ++i) {
    const std::string diff = difference(runs[0], runs[i]);
    if (diff.empty()) continue;
    list.fail(DETECTION, "detection " + std::to_string(i + 1) + " differs from the first: " + diff,
              CLEAN_CONTACTS);
    return false;
  }
  list.ok(DETECTION, "three times alike: " + describe(runs[0]));
  return true;
}

bool checkHeader(CheckList& list) {
  unsigned char reads[2][ROM_HEADER_BYTES];
  for (auto& read : reads) {
    // The length is given in packets, not in bytes.
    if (read_64xN_bytes(read, 0, 0, ROM_HEADER_BYTES / PACKET_SIZE)) continue;
    list.fail(HEADER, "a read failed (see the lines above)", STEADIER_LINK);
    return false;
  }
  // When the reads are equal, mismatch returns the end of the first one, which must be tested
  // before either iterator is dereferenced.
  const auto diff = std::mismatch(reads[0], reads[0] + ROM_HEADER_BYTES, reads[1]);
  if (diff.first != reads[0] + ROM_HEADER_BYTES) {
    list.fail(HEADER,
              "the two reads differ at " + hex2(static_cast<unsigned int>(diff.first - reads[0])) +
                  " (" + hex2(*diff.first) + ", then " + hex2(*diff.second) + ")",
              CLEAN_CONTACTS);
    // True although the check failed: the link itself works, so the longer reads can still show
    // how widespread the differences are. The FAIL is already in the list and decides the summary.
    return true;
  }
  // A flash cartridge recognised by its codes passes without a licence string, as it need not hold
  // a game.
  if (hasLicence(reads[0], ROM_HEADER_BYTES) || isSolvaneCart()) {
    list.ok(HEADER, std::string("read twice alike, ") +
                        (hasLicence(reads[0], ROM_HEADER_BYTES) ? "with" : "without") +
                        " a licence string");
    return true;
  }
  list.warn(HEADER, "read twice alike, but without a licence string",
            "Every game cartridge has one: the same wrong bytes twice point at a dirty or "
            "damaged contact. Clean the contacts, reseat the cartridge and run doctor again.");
  return true;
}

// The rate of both reads against what a full-speed port carries.
void checkRate(CheckList& list, unsigned long bytes, double seconds) {
  // Guards the division below: a clock too coarse for a short read can give a time of 0.
  if (seconds <= 0.0) {
    list.ok(READ_RATE, "too quick for the clock to time");
    return;
  }
  const double rate = static_cast<double>(bytes) / seconds;
  // Adding 0.5 rounds to the nearest percent for the text only; the verdict below uses the exact
  // rate. A share of 0.496 is shown as 50% and still gets the warning.
  const int percent = static_cast<int>(rate / FULL_SPEED_BYTES_PER_SECOND * 100.0 + 0.5);
  const std::string text = rateText(rate) + ", " + std::to_string(percent) + "% of the " +
                           rateText(FULL_SPEED_BYTES_PER_SECOND) + " a full-speed USB port carries";
  if (rate >= SLOW_SHARE * FULL_SPEED_BYTES_PER_SECOND) {
    list.ok(READ_RATE, text);
    return;
  }
  list.warn(READ_RATE, text,
            "Plug the linker straight into a port of the computer: no hub, no socket on a "
            "monitor or keyboard, no virtual machine, and nothing else busy on that port.");
}

// How a second read of a stretch differs from the first.
struct Differences {
  unsigned long count = 0;
  unsigned int firstAt = 0;
  unsigned char was = 0, then = 0;

  // `first` must already hold offset + ROM_READ_BYTES bytes. The counts add up over successive
  // calls.
  void compare(const std::vector<unsigned char>& first, unsigned int offset,
               const unsigned char* again) {
    for (unsigned int i = 0; i < ROM_READ_BYTES; ++i) {
      // An equal byte ends the test before the count is touched. A differing byte is counted, and
      // only the one that finds the count at 0 goes on to be recorded: differences at 0x10, 0x20
      // and 0x30 give count 3 and firstAt 0x10.
      if (again[i] == first[offset + i] || count++ > 0) continue;
      firstAt = offset + i;
      was = first[offset + i];
      then = again[i];
    }
  }
  std::string text() const {
    char line[128];
    std::snprintf(line, sizeof line,
                  "the two reads differ in %lu byte%s, the first at 0x%06X (0x%02X, then 0x%02X)",
                  count, count == 1 ? "" : "s", firstAt, was, then);
    return line;
  }
};

// Reads the cartridge's first `size` bytes twice in one progress phase; false
// when a read failed or the user stopped (*stopped).
bool readTwice(Frontend& fe, unsigned int size, Differences* diff, double* seconds, bool* stopped) {
  std::vector<unsigned char> first;
  first.reserve(size);
  // One phase spans both reads, so its total is twice the size: 131072 bytes for the 64 KiB
  // stretch.
  fe.progressOpen("Reading the cartridge twice", 2ul * size, Frontend::Unit::Bytes);
  const double start = monotonicSeconds();
  // The second read starts only if the first one succeeded, so that there is a full copy to
  // compare with. Both are timed together.
  const bool read = readCart(fe, 0, size,
                             [&](unsigned int, const unsigned char* bytes) {
                               // Pieces are appended as they arrive from address 0, so a byte's
                               // index is its cartridge address; compare() depends on this.
                               first.insert(first.end(), bytes, bytes + ROM_READ_BYTES);
                               return true;
                             }) &&
                    readCart(
                        fe, 0, size,
                        [&](unsigned int offset, const unsigned char* bytes) {
                          diff->compare(first, offset, bytes);
                          return true;
                        },
                        size);
  *seconds = monotonicSeconds() - start;
  *stopped = !fe.progressShown();
  fe.progressClose();
  return read;
}

// The first 64 KiB, or the whole cartridge, read twice alike, and the rate.
bool checkReads(Frontend& fe, CheckList& list, bool full) {
  // Turns Mbit into bytes. checkDetection has already ruled out a cartridge whose chips add up to
  // 0.
  const unsigned int cartBytes = static_cast<unsigned int>(G_chipSize[0] + G_chipSize[1])
                                 << MBIT_SHIFT;
  const unsigned int size = full ? cartBytes : std::min(FIRST_STRETCH, cartBytes);
  const char* name = full ? WHOLE_READS : FIRST_READS;
  Differences diff;
  double seconds = 0.0;
  bool stopped = false;
  const bool read = readTwice(fe, size, &diff, &seconds, &stopped);
  // Tested before `read`, so that a read cut short by the user is not reported as a failed one. No
  // verdict is given, and skipRest then lists this check as stopped.
  if (stopped) return false;
  if (!read) {
    list.fail(name, "a read failed (see the lines above)", STEADIER_LINK);
    return false;
  }
  // Differing bytes do not end the check: both reads were completed, so their rate is still valid.
  if (diff.count > 0) list.fail(name, diff.text(), CLEAN_CONTACTS);
  else list.ok(name, std::to_string(size) + " bytes read twice alike");
  checkRate(list, 2ul * size, seconds);
  return true;
}

// "chip 0: 32, 33; chip 1: 30, 31", the blocks that hold saves.
std::string saveBlocks(int* protectedBlocks, int* blocks) {
  std::string text;
  for (unsigned char chip = 0; chip < 2; ++chip) {
    std::string list;
    // blocksOfChip keeps the walk inside the chip and gives 0 for an absent one, which then adds
    // nothing to the counts or the text. Both counters are added to, so the caller must start them
    // at 0.
    for (unsigned char b = 0; b < blocksOfChip(chip); ++b) {
      ++*blocks;
      if (G_prot[chip * BLOCKS_PER_CHIP + b]) ++*protectedBlocks;
      else list += (list.empty() ? "" : ", ") + std::to_string(b);
    }
    if (!list.empty())
      text += (text.empty() ? "chip " : "; chip ") + std::to_string(chip) + ": " + list;
  }
  return text;
}

void checkProtection(CheckList& list) {
  int protectedBlocks = 0, blocks = 0;
  const std::string saves = saveBlocks(&protectedBlocks, &blocks);
  const std::string counted =
      std::to_string(protectedBlocks) + " of " + std::to_string(blocks) + " blocks protected";
  // Flash cartridges are sorted out by their codes first, because the share of protected blocks
  // says something about saves only on a game cartridge.
  if (isSolvaneCart()) {
    list.ok(PROTECTION, counted + ", a Solvane flash cartridge (" + hex2(G_factoryProt[0]) +
                            "): save-backup refuses it; back up the whole cartridge instead");
  } else if (mayBeBungFlashCart()) {
    list.warn(PROTECTION, counted + ", with the codes of a Bung flash cart",
              "save-backup will not work on it: back up the whole cartridge instead.");
  } else if (protectedBlocks == blocks) {
    list.ok(PROTECTION, counted + ": no save blocks, so save-backup has nothing to copy");
  } else if (protectedBlocks == 0) {
    list.warn(PROTECTION,
              counted + ", yet its code " + hex2(G_factoryProt[0]) + " is not a Solvane's",
              "A game cartridge protects all but its save blocks: run doctor again, and send "
              "the report if this stays.");
  } else {
    list.ok(PROTECTION, counted + "; the saves live in " + saves +
                            ": save-backup copies these, save-restore writes them, and verify "
                            "tells them from the game");
  }
}

}  // namespace

std::vector<std::string> cartCheckNames(bool full) {
  // These must be the very names the checks pass to the list, in the same order, since CheckList
  // finds its place by comparing them.
  return {DETECTION, HEADER, full ? WHOLE_READS : FIRST_READS, READ_RATE, PROTECTION};
}

bool checkCartridge(Frontend& fe, CheckList& list, bool full) {
  if (!checkDetection(list)) return false;
  // Without chip 0 the header cannot be read, but the other chip can, so this is a warning and the
  // run goes on.
  if (G_chipSize[0] == 0) {
    list.warn(HEADER, "chip 0 did not answer, and the header lives there", CLEAN_CONTACTS);
  } else if (!checkHeader(list)) {
    return false;
  }
  // A stop is looked for before the reads, the longest part of the run.
  if (fe.stopRequested() || !checkReads(fe, list, full)) return false;
  checkProtection(list);
  return true;
}
