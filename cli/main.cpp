// vanterra-cli: the cartridge operations from a terminal or a script.
#include <string>
#include <vector>

#include "cli/session.h"

int main(int argc, char** argv) { return runCli(std::vector<std::string>(argv + 1, argv + argc)); }
