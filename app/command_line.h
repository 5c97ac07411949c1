#pragma once
// The GUI's own command line: --help, --version and one file to open; the
// toolkit's standard switches pass, and the toolkit applies them when the
// main window is shown.
#include <string>
#include <vector>

struct GuiCommandLine {
  enum class Action { Run, Help, Version, Usage };
  Action action = Action::Run;
  std::string file;   // the file to open; empty when none was given
  std::string fault;  // Usage: what was wrong, for the message
  // The program's name and the toolkit's switches, ending in a null: what
  // the toolkit is to see, since it takes a file name for a switch it does
  // not know.
  std::vector<char*> toolkitArgs;
};

GuiCommandLine parseGuiCommandLine(int argc, char** argv);

// What Help, Version and Usage print (the help and version on stdout, the
// fault and the usage line on stderr); returns the exit status: 0, or 2 for
// Usage. Run prints nothing.
int answerGuiCommandLine(const GuiCommandLine& line);
