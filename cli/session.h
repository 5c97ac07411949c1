#pragma once
// A run of the terminal front end, from the command line to the exit status.
#include <string>
#include <vector>

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;  // the operation failed or was cancelled; no usable linker
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_SAVE_DATA_DIFFERS = 3;  // verify: only a game cartridge's save blocks differ
// 128 + SIGHUP, as a shell reports a command a hang-up ended: the run was
// stopped as by Ctrl-C, but whoever started it is gone.
constexpr int EXIT_HANG_UP = 129;

// `args` without the program name. Opens the linker as the GUI's start-up
// does, runs the command, and closes the linker as the GUI's shutdown does.
int runCli(const std::vector<std::string>& args);
