#pragma once
// The program's start-up and event loop.

#include <string>

// Start-up up to the event loop: main window shown, banner, linker
// connection, buttons activated on the expected firmware, cartridge report,
// home directory, the toolkit's switches (`argv`) applied, then `file` (none
// when empty) reported in the log.
void startVanterra(int argc, char** argv, const std::string& file = "");

// The command line answered (--help, --version, a usage error) or
// startVanterra and the event loop; returns the exit status.
int runVanterra(int argc, char** argv);
