#pragma once
// Starting the command under umockdev's preload and waiting for it.
#include <string>
#include <vector>

namespace sim {

// `environment` with libumockdev-preload.so.0 appended to LD_PRELOAD (kept
// once), and ASan told not to insist on being first in the preload list.
std::vector<std::string> childEnvironment(const std::vector<std::string>& environment);

// Routes SIGINT, SIGTERM and SIGHUP to the command from now on; call before
// the virtual bus exists so that no signal can end the launcher uncleaned.
void forwardTerminationSignals();

// Runs the command with childEnvironment(current environment) and waits for
// it. Returns its exit status; 128+N when signal N ended it, with a line
// naming the signal in *error; or -1 with the reason in *error when it could
// not be started.
int runChild(const std::vector<std::string>& command, std::string* error);

}  // namespace sim
