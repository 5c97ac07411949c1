#pragma once
// Lists of known good cartridge dumps: the ones shipped with the program (in
// MAME's software-list format) and any a user names (Logiqx datafile format).
#include <string>
#include <vector>

struct KnownDump {
  std::string description;
  std::string gameId;  // "NEOPdddd" from the list's serial; empty when it has none
  unsigned long size = 0;
  unsigned long crc32 = 0;
  std::string sha1;  // lowercase hex; empty when the list gives none
};

// Reads one list of either format; false, after a log line, when the file
// cannot be read or is neither.
bool loadDumpList(const std::string& path, std::vector<KnownDump>* out);

// The folder of the shipped lists: <program dir>/../share/vanterra/known-dumps
// when installed, <program dir>/known-dumps in the build tree; empty when
// neither exists.
std::string shippedDumpListDir();

// Every known dump of the shipped lists and then the user's own `userLists`;
// failures are logged.
std::vector<KnownDump> loadKnownDumps(const std::vector<std::string>& userLists);
