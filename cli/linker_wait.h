#pragma once
// --wait: a run that starts before the linker is plugged in (a script started
// before the cable is in) looks at the bus until one comes, for a while.

// When no linker is on the bus, says once that it waits, and looks again
// until one comes or `seconds` have passed; then the opening goes on as
// always (and with none there, fails as always). False when Ctrl-C (or
// another stop request) came first: that is logged, nothing was opened.
bool waitForLinker(unsigned int seconds);
