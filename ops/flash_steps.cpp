/*
 * Carries out the steps around a flash's erase and write: the last check for a cancel, the refusal
 * and advice lines, the read-back and the closing report. `writtenStretch` turns the write length
 * and the skipped chip into the ROM offsets that count as written, for the read-back's result and
 * for the report. `readBackFlash` reduces its outcome to a `ReadBack` value, from which `endFlash`
 * picks the log lines and the success flag.
 */
#include "ops/flash_steps.h"

#include <algorithm>
#include <string>

#include "cart/clock.h"
#include "cart/settings.h"
#include "link/chip_address.h"
#include "link/log.h"
#include "ops/cart_read.h"
#include "ops/path_names.h"
#include "ops/transfer_rate.h"

namespace {

constexpr const char* NOT_READ_BACK =
    "Not read back: the cartridge was not compared with the file.";

// A file larger than the cartridge: its first part went on (or was there
// already), and the cartridge is not the file, so the run is no success.
bool reportCartSmaller(const FlashJob& job, ReadBack result) {
  // This result already rests on a comparison with the cartridge, so the not-read-back line would
  // be untrue here even with read-back off.
  const bool already = result == ReadBack::AlreadyEqual;
  if (!job.readBack && !already) printWindow("%s", NOT_READ_BACK);
  const char* wrote = already        ? "Wrote nothing: the cartridge already held the file's first"
                      : job.readBack ? "Wrote and checked"
                                     : "Wrote";
  const Stretch s = writtenStretch(job.writeLength);
  // Cannot wrap, as `endFlash` comes here just when `romSize` is the larger: 1000 bytes with 600
  // written leave 400.
  const unsigned int left = job.romSize - job.writeLength;
  const std::string rest =
      left == 1 ? "the last byte of the file was not written"
                : "the last " + std::to_string(left) + " bytes of the file were not written";
  printWindow("%s %u bytes; %s: the cartridge is smaller.", wrote, s.to - s.from, rest.c_str());
  return false;
}

}  // namespace

bool cancelledBeforeErase(Frontend& fe) {
  // Handling events first lets a Cancel still waiting show up in `progressShown`. The progress
  // window must already be open, or its absence reads as a cancel.
  fe.handleEvents();
  if (fe.progressShown()) return false;
  sayCancelledBeforeErase();
  return true;
}

void sayCancelledBeforeErase() {
  printWindow("");
  printWindow("Flashing cancelled before the erase. Nothing was erased.");
  printWindow("");
}

void adviseFlashAgain(const char* path) {
  printWindow("To mend the cartridge, flash '%s' again: rewriting only the changed blocks is "
              "enough.",
              displayName(path));
}

void refuseProtectedBlock(unsigned char chip, unsigned char block) {
  printWindow("");
  printWindow("Flashing refused: the cartridge's blocks are protected (chip %d, block %d).", chip,
              block);
  printWindow("This is not a flash cartridge. Nothing was erased.");
  printWindow("");
}

Stretch writtenStretch(unsigned int writeLength) {
  const unsigned int from = skipChip == 0 ? CHIP_SPAN : 0;
  const unsigned int to = skipChip == 1 ? std::min(writeLength, CHIP_SPAN) : writeLength;
  // Chip 0 skipped with a write length below `CHIP_SPAN` gives {CHIP_SPAN, CHIP_SPAN}: empty, so
  // `to - from` is 0 and does not wrap.
  return {from, std::max(from, to)};
}

// The read-back phase: the cartridge is read back and compared with the
// bytes that were written, so that a byte the chip took but did not keep is
// found before the user trusts the cartridge.
ReadBack readBackFlash(Frontend& fe, const unsigned char* want, const std::vector<Stretch>& written,
                       unsigned int writeLength) {
  unsigned int total = 0;
  for (const Stretch& s : written) total += s.to - s.from;
  if (total == 0) return ReadBack::NothingWritten;
  printWindow("Reading back %u bytes to compare with the file.", total);
  fe.progressOpen("Reading back", total, Frontend::Unit::Bytes);
  const double start = monotonicSeconds();
  bool differed = false;
  bool read = true;
  unsigned long before = 0;
  // `before` takes the bytes of finished stretches into the next read: with stretches of 100 and
  // 50 bytes, the second call gets 100.
  for (auto s = written.begin(); read && s != written.end(); ++s) {
    const auto take = [&](unsigned int offset, const unsigned char* b) {
      differed = !requestMatches(want, 0, s->to, offset, b);
      return !differed;
    };
    read = readCart(fe, s->from, s->to, take, before);
    before += s->to - s->from;
  }
  const bool cancelled = !differed && !fe.progressShown();
  fe.progressClose();
  // Tested ahead of `read`, because a difference makes the callback return false and must not be
  // reported as a failed read.
  if (differed) {
    printWindow("Flashing failed: the cartridge does not hold the file.");
    return ReadBack::Failed;
  }
  if (!read || cancelled) {
    printWindow(cancelled ? "Read-back cancelled: the cartridge was written but not checked."
                          : "Read-back failed: the cartridge was written but not checked.");
    return ReadBack::Failed;
  }
  logTransferRate("Read-back", total, monotonicSeconds() - start);
  // Measured against the whole write length, not `total`: a single block read back still gives
  // `Equal` when no skipped chip covers part of the file.
  const Stretch whole = writtenStretch(writeLength);
  return whole.to - whole.from == writeLength ? ReadBack::Equal : ReadBack::ChipEqual;
}

bool endFlash(ReadBack result, const FlashJob& job) {
  if (result == ReadBack::Failed) return false;
  if (job.romSize > job.writeLength) return reportCartSmaller(job, result);
  // `AlreadyEqual` matches none of the tests below, so this is its one line.
  printWindow("Flashing done.");
  if (result == ReadBack::NotReadBack) printWindow("%s", NOT_READ_BACK);
  if (result == ReadBack::Equal) printWindow("The cartridge now equals the file.");
  if (result == ReadBack::ChipEqual)
    printWindow("The chip written now equals its part of the file.");
  if (result == ReadBack::NothingWritten)
    printWindow("Nothing was written, so nothing was read back.");
  return true;
}
