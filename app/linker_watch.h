#pragma once
// Following the linker's plug while the window is open: when it arrives the
// GUI does what start-up does with it, when it leaves the buttons go grey.

// What start-up does with the linker: opens it, and on the expected firmware
// activates the buttons and reports the cartridge; when none is found, one
// more line on what to check.
void connectLinker();

// Starts the checks, one a second from the event loop, so that no check
// ever blocks the window.
void watchLinker();
// Ends them; the window is closing.
void stopWatchingLinker();

// One check: an arrival runs connectLinker, a departure greys the buttons
// with one log line. Skipped while an operation runs: it has the linker.
void checkLinkerPlug();
