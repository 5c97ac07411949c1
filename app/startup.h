#pragma once
// The program's start-up and event loop.

// Start-up up to the event loop: main window shown, banner, linker
// connection, buttons activated on the expected firmware, cartridge report,
// home directory, the command line handed to the toolkit.
void startVanterra(int argc, char** argv);

// startVanterra, then the event loop; returns the exit status.
int runVanterra(int argc, char** argv);
