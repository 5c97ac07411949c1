/*
 * Sorts the command line into an action, a file to open and the switches meant for the toolkit,
 * then answers the actions that need no window. The parse prints nothing: a fault is carried in
 * the result, and answerGuiCommandLine writes it out and gives the exit status.
 */
#include "app/command_line.h"

#include <FL/Fl.H>

#include <cstdio>

#include "app/version.h"

namespace {

constexpr const char* USAGE_LINE =
    "Usage: vanterra [--help] [--version] [TOOLKIT OPTION]... [FILE]\n";

constexpr const char* HELP_TEXT =
    "Reads, verifies and programs cartridges through the Brindle linker in a\n"
    "window; vanterra-cli does the same from a terminal.\n"
    "\n"
    "  FILE       a ROM image (.ngp, .ngc, .rom, .bin) or a save-game (.ngf):\n"
    "             the log shows it once start-up is through (a ROM image as\n"
    "             vanterra-cli identify does, a save-game by its blocks), and\n"
    "             Flash ROM(s) and Verify ROM (Write Savegame for a save-game)\n"
    "             open their choosers on it\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "\n"
    "Toolkit options (FLTK): -display HOST:N.N, -geometry WxH+X+Y, -scheme NAME,\n"
    "-title TEXT, -name CLASS, -iconic, -bg COLOUR, -bg2 COLOUR, -fg COLOUR,\n"
    "-kbd, -nokbd, -dnd, -nodnd, -tooltips, -notooltips.\n"
    "VANTERRA_TRACE=FILE in the environment records every packet to and from the\n"
    "linker in FILE (gzip when it ends in .gz), for a bug report.\n"
    "Exit status: 0 once the window is closed, or after --help or --version;\n"
    "2 usage error.\n";

// Starts from a fresh result, so a file or switches gathered before the fault are dropped.
GuiCommandLine fault(const std::string& why) {
  GuiCommandLine line;
  line.action = GuiCommandLine::Action::Usage;
  line.fault = why;
  return line;
}

// A lone "-" is no option by this test, so it is taken as a file name.
bool isOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

GuiCommandLine parseGuiCommandLine(int argc, char** argv) {
  GuiCommandLine line;
  line.toolkitArgs.push_back(argv[0]);
  bool optionsEnded = false;
  for (int i = 1; i < argc;) {
    const std::string arg = argv[i];
    // After "--" even a name such as "-x.ngp" lands here as the file.
    if (optionsEnded || !isOption(arg)) {
      if (!line.file.empty()) return fault("more than one file: '" + arg + "'");
      line.file = arg;
      ++i;
    } else if (arg == "--") {
      optionsEnded = true;
      ++i;
    } else if (arg == "--help" || arg == "-h") {
      line.action = GuiCommandLine::Action::Help;
      return line;
    } else if (arg == "--version") {
      line.action = GuiCommandLine::Action::Version;
      return line;
    } else {
      // The toolkit takes its switch (and value) and steps past it; what it
      // does not know, or a switch without its value, stays at `i`.
      const int start = i;
      if (Fl::arg(argc, argv, i) == 0) return fault("unknown option '" + arg + "'");
      // Copies what Fl::arg stepped over: for "-scheme gtk+ game.ngp", `i` goes from 1 to 3, so
      // two entries are added and the file is read next. The pointers are argv's own, so argv must
      // outlive the result.
      line.toolkitArgs.insert(line.toolkitArgs.end(), argv + start, argv + i);
    }
  }
  // Reached only for Run; Help, Version and Usage return earlier, without the closing null.
  line.toolkitArgs.push_back(nullptr);
  return line;
}

int answerGuiCommandLine(const GuiCommandLine& line) {
  switch (line.action) {
    case GuiCommandLine::Action::Run: return 0;
    case GuiCommandLine::Action::Help:
      std::fputs(USAGE_LINE, stdout);
      std::fputs(HELP_TEXT, stdout);
      return 0;
    case GuiCommandLine::Action::Version:
      std::printf("vanterra v%d.%d build %d\n%s\n", VERSION_MAJOR, VERSION_MINOR, BUILD,
                  LICENSE_LINE);
      return 0;
    case GuiCommandLine::Action::Usage:
      std::fprintf(stderr, "vanterra: %s\n", line.fault.c_str());
      std::fputs(USAGE_LINE, stderr);
      return 2;
  }
  return 2;
}
