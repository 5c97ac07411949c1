#pragma once
// Lists of known good cartridge dumps: the ones shipped with the program (in
// MAME's software-list format) and any a user names (Logiqx datafile format).
#include <string>
#include <vector>

#include "ops/frontend.h"

// Far more than any real list (MAME's are a few hundred KiB): a file named by
// mistake is not read, and the time and memory a list takes stay bounded.
constexpr unsigned long MAX_DUMP_LIST_BYTES = 64ul << 20;
// A list's elements carry a handful of attributes; the parser's time for one
// element grows with the square of their number.
constexpr int MAX_DUMP_LIST_ATTRIBUTES = 64;

struct KnownDump {
  std::string description;  // as shown: control characters escaped (see known_dumps.cpp)
  std::string gameId;       // "NEOPdddd" from the list's serial; empty when it has none
  unsigned long size = 0;
  unsigned long crc32 = 0;
  std::string sha1;  // lowercase hex; empty when the list gives none
};

// Reads one list of either format, in pieces, testing `fe.stopRequested()`
// between them. Only a regular file is read, and only a list within the
// limits above, without entity or attribute declarations of its own. False,
// after a log line and its reason, when the file cannot be read or is no such
// list; false without a line when the front end asked to stop. The XML
// library's messages go into the log, a few per list.
bool loadDumpList(Frontend& fe, const std::string& path, std::vector<KnownDump>* out);

// The folder of the shipped lists: <program dir>/../share/vanterra/known-dumps
// when installed, <program dir>/known-dumps in the build tree and on
// Windows; empty when neither exists.
std::string shippedDumpListDir();

// Every known dump of the shipped lists and then the user's own `userLists`
// into *dumps; failures are logged. Each list is parsed once per process and
// again once its size or modification time changed; a list that failed is
// read again each time. False, after a line, when the front end asked to stop
// before every list was read: the verdict would be on a part.
bool loadKnownDumps(Frontend& fe, const std::vector<std::string>& userLists,
                    std::vector<KnownDump>* dumps);

// The lists parsed so far are forgotten: the next look-up parses them again.
void forgetDumpLists();
