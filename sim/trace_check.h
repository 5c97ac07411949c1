#pragma once
// Holding the emulated linker against a recorded trace: the trace's packets
// to the linker go to the emulator, and each reply it gives is compared with
// the recorded one. A difference is named by what the program reads in that
// byte (identification code, status byte, data, ...), so that a trace from
// a real linker says what the emulator must learn.
#include <string>

#include "sim/launcher_options.h"
#include "sim/linker.h"
#include "sim/trace_file.h"

namespace sim {

// At most this many differences are listed one by one; all are counted.
constexpr int kListedDifferences = 20;

// Runs the check on `linker` and appends the report to *report; true when
// every reply matches and the emulator gave none the trace lacks.
bool checkTrace(const Trace& trace, Linker& linker, std::string* report);

// --check-trace: the check against the cartridge and linker the options
// describe, its report on stdout; exits 0 when all matched, 1 otherwise
// (also when the trace cannot be read: the reason on stderr after
// `program`), 2 for a cartridge the options cannot make.
int runTraceCheck(const LauncherOptions& options, const std::string& program);

}  // namespace sim
