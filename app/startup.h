#pragma once
// The program's start-up and event loop.

// Start-up up to the event loop: main window shown, banner, linker
// connection, buttons activated on the expected firmware, cartridge report,
// home directory, the command line handed to the toolkit.
void startVanterra(int argc, char** argv);

// startVanterra, then the event loop; returns the exit status.
int runVanterra(int argc, char** argv);

// Takes the toolkit's lock the first time only. The lock is recursive and
// Fl::wait() gives back one level, so the process must hold exactly one.
void lockToolkitOnce();
