#pragma once
// The terminal front end's command line:
//   vanterra-cli [options] COMMAND [FILE | ADDR [VALUE] | IN OUT]
#include <optional>
#include <string>
#include <vector>

#include "ops/operations.h"

struct CliArgs {
  OperationId command = OperationId::Info;
  std::string file;                    // the answer to the operation's file question
  std::vector<unsigned int> numbers;   // the answers to its number questions, in order
  std::optional<unsigned char> turbo;  // each setting only when given
  std::optional<unsigned int> writeN;
  std::optional<int> skipChip;
  bool force = false;                       // flash a ROM without a licence string
  bool noVerify = false;                    // flash without reading back
  bool changedOnly = false;                 // flash only the blocks that differ
  bool noReport = false;                    // backup without the dump report beside it
  std::vector<std::string> dumpLists;       // the user's own lists of known dumps
  std::optional<unsigned int> passes;       // backup only
  std::optional<unsigned int> waitSeconds;  // how long to wait for the linker to be plugged in
  std::string outFile;                      // save-convert: the answer to its second file question
  std::string saveFormat;                   // save-convert: --to
  std::string baseRom;                      // save-convert: --rom
  std::string trace;                        // --trace: the packet trace's file
  bool full = false;                        // doctor: read the whole cartridge
  std::string reportFile;                   // doctor: --report
};

enum class CliParse { Run, Help, Version, UsageError };

// UsageError comes with the reason in *error. --help and --version end the
// parse where they stand.
CliParse parseCliArgs(const std::vector<std::string>& args, CliArgs* out, std::string* error);

const char* cliUsage();

// The files the command names, read or written (a backup's dump report
// among them): none of them may become the trace.
std::vector<std::string> commandFiles(const CliArgs& args);

// The options the operation runs with, from --passes, --force, --no-verify,
// --changed-only, --dat, --no-report, --to, --rom, --full and --report.
OperationOptions operationOptions(const CliArgs& args);
