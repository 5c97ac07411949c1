#pragma once
// Flash ROM's write modes: the kind of request the Write_N setting and the
// Turbo flag select, and the state one write phase shares between them.
#include "link/chip_address.h"
#include "ops/frontend.h"

struct FlashRun {
  FlashRun(Frontend& frontend, const unsigned char* romBytes, unsigned int length,
           unsigned char turboFlag)
      : FlashRun(frontend, romBytes, 0, length, turboFlag, 0) {}
  // A run over ROM offsets `from` to `to` alone, its bytes counted on the
  // phase's bar after `shownBefore` (a changed-only flash runs once per block
  // under one bar).
  FlashRun(Frontend& frontend, const unsigned char* romBytes, unsigned int from, unsigned int to,
           unsigned char turboFlag, unsigned long shownBefore)
      : fe(frontend),
        rom(romBytes),
        writeLength(to),
        turbo(turboFlag),
        start(from),
        before(shownBefore),
        offset(from),
        chip(chipOfAddress(from)) {}

  Frontend& fe;
  const unsigned char* rom;        // the ROM file's first writeLength bytes, read before the erase
  const unsigned int writeLength;  // ROM offset the run ends at
  const unsigned char turbo;       // the Turbo flag every request carries
  const unsigned int start;        // ROM offset the run starts at
  const unsigned long before;      // bytes of the phase shown before this run
  unsigned int offset;             // ROM offset of the next byte
  unsigned char chip;              // becomes 1 once, never goes back

  // Whether the current offset has just passed from chip 0 into chip 1.
  bool entersChip1() const { return chip == 0 && chipOfAddress(offset) == 1; }
  // The chip of the request that starts at the current offset.
  void selectChip() {
    if (entersChip1()) chip = 1;
  }
  unsigned int chipOffset() const { return chipOffsetOf(offset); }
  // Whether this run writes to the current chip (Write Processing may skip it).
  bool writesCurrentChip() const;
  // The progress update and event round that precede every request.
  void beforeRequest() {
    fe.progressSet(before + (offset - start));
    fe.handleEvents();
  }
  // Accounts for `n` more bytes taken from the ROM.
  void advance(unsigned int n) { offset += n; }
  bool finished() const { return offset >= writeLength; }
};

enum class WriteMode { TurboByte, Packets64xN, Bytes32, BytesN, Byte, Invalid };

WriteMode chooseWriteMode(unsigned int writeN, unsigned char turbo);

// Writes from the run's offset to its write length in the given (valid)
// mode. True when it got there; false after a failed transfer, a byte that
// did not program or a Cancel (the caller reports the abort).
bool runWriteMode(FlashRun& run, WriteMode mode, unsigned int writeN);
// What a write phase in this mode says once before its first request: the
// turbo byte mode reads nothing back.
void announceWriteMode(WriteMode mode);
