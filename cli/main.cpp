// vanterra-cli: the cartridge operations from a terminal or a script.
#include "cli/session.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  setUpConsole();
  return runCli(programArguments(argc, argv));
}
