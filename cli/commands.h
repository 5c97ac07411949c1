#pragma once
// One command of the command line: the operation behind the GUI's button.
#include "cli/args.h"
#include "ops/frontend.h"

// The exit status: the operation's own result, and failure when any exchange
// with the linker failed on the way (some operations log a failed read and
// carry on).
// `passes`: how often a backup reads the cartridge.
int runCommand(CliCommand command, Frontend& fe, unsigned int passes = 1);

// Whether the command's operation detects the cartridge itself (all but the
// byte peek and poke do).
bool detectsCart(CliCommand command);
