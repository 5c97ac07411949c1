#pragma once
// A run of the terminal front end, from the command line to the exit status.
#include <string>
#include <vector>

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;  // the operation failed or was cancelled; no usable linker
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_SAVE_DATA_DIFFERS = 3;  // verify: only a game cartridge's save blocks differ
// 128 + the signal's number, as a shell reports a command that signal ended:
// the run was stopped (and cleaned up) as by the Cancel button.
constexpr int EXIT_HANG_UP = 129;      // SIGHUP: whoever started the run is gone
constexpr int EXIT_INTERRUPTED = 130;  // SIGINT: Ctrl-C, also Windows' console event
constexpr int EXIT_TERMINATED = 143;   // SIGTERM

// `args` without the program name. Opens the linker as the GUI's start-up
// does, runs the command, and closes the linker as the GUI's shutdown does.
int runCli(const std::vector<std::string>& args);
