#pragma once
// The check-up (the command line's doctor): whether the USB library, the
// linker, this user's access to it, its firmware, the LED command and the
// cartridge's contacts work, one line per check with its verdict and what to
// do about each problem. It reads only: nothing is erased or programmed.
//
// It opens and closes the linker itself, since opening it is what it checks
// first; the front end runs it without opening the linker.
#include "ops/frontend.h"

// Done only when every check ran and none failed (a warning passes).
// `options.fullRead`: the whole cartridge is read twice, not its first 64 KiB.
// `options.checkUpReport`: the same lines, with the program's, the system's
// and the library's versions, also go into that file, written as a backup is.
Outcome checkUpLinker(Frontend& fe, const OperationOptions& options = {});
