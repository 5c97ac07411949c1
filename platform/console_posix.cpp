#include "platform/console.h"

#include <unistd.h>

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

// Terminals here take UTF-8 and escape sequences as they are.
void setUpConsole() {}

bool stderrIsTerminal() { return isatty(STDERR_FILENO); }
