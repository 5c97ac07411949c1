#pragma once
// Is this dump good? An image against the lists of known dumps.
#include <vector>

#include "ops/known_dumps.h"
#include "ops/save_blocks.h"

enum class DumpVerdict {
  Known,                // equals a known dump
  KnownApartFromSaves,  // equals one once its save blocks are blanked: played, code intact
  Mismatch,             // its game ID has known dumps, and it equals none of them
  Unknown,              // neither its sums nor its game ID are in the lists
};

// Logs the verdict ("Known dumps: ..." lines) and returns it. `saves` are the
// image's save blocks.
DumpVerdict identifyImage(const std::vector<unsigned char>& image,
                          const std::vector<ByteRange>& saves,
                          const std::vector<KnownDump>& dumps);
