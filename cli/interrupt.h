#pragma once
// Ctrl-C as the terminal's Cancel button: the signal only raises a flag, and
// the running operation reads it at its own cancel tests, so it never stops
// halfway through an exchange with the linker.
#include <optional>

#include "platform/console.h"

// SIGINT, SIGTERM and SIGHUP (the terminal closed) raise the flag (every
// time, so a second Ctrl-C does not kill the program either); SIGPIPE is
// ignored, so a closed stdout cannot end the run mid-operation. On Windows:
// Ctrl-C, Ctrl-Break, and as the hang-up the console window closing, logoff
// and shutdown (platform/console.h).
void installInterruptHandlers();

bool interruptRequested();
// The weightiest request that came, which gives the run its exit status: a
// hang-up over SIGTERM over Ctrl-C. None when no request came.
std::optional<StopRequest> strongestStop();
