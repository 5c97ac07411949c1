#pragma once
// The terminal the command line runs in.
#include <string>
#include <vector>

// The program's arguments after its name, as UTF-8.
std::vector<std::string> programArguments(int argc, char** argv);
// Makes the terminal show the UTF-8 the program prints (file names).
void setUpConsole();
// Whether stderr is a terminal that can show a progress bar redrawn in place
// ("\r" and the erase-line sequence); on Windows this turns the console's
// escape sequences on.
bool stderrIsTerminal();
