#pragma once
// The check-up's questions to the cartridge, on an open linker: detection
// three times, the header twice, a stretch read twice and its rate, and what
// the protection map means for saves. They read only: the command cycles they
// send are the detection's reset and autoselect.
#include <string>
#include <vector>

#include "ops/doctor_checks.h"
#include "ops/frontend.h"

// The names of the checks below, in order; `full`: the whole cartridge is read.
std::vector<std::string> cartCheckNames(bool full);

// Runs them in order into `list`; false when one failed so that the rest
// could not run (they are left for skipRest) or the user stopped the run.
bool checkCartridge(Frontend& fe, CheckList& list, bool full);
