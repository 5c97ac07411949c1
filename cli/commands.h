#pragma once
// One command of the command line: an operation of the table, run to its
// exit status.
#include "ops/frontend.h"
#include "ops/operations.h"

// The exit status: the operation's own result, and failure when any exchange
// with the linker failed on the way (some operations log a failed read and
// carry on), unless the operation read the cartridge back as it should be
// before it said done: then a line counts the failed transfers. An operation that goes by
// start-up's detection is refused when start-up found no cartridge.
int runCommand(OperationId command, Frontend& fe, const OperationOptions& options = {});
