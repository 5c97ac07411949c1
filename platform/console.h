#pragma once
// The terminal the command line runs in.
#include <string>
#include <vector>

// What the console asks of a running program, the weightier last.
enum class StopRequest {
  Interrupt,  // Ctrl-C: SIGINT; on Windows the console's Ctrl-C and Ctrl-Break events
  Terminate,  // SIGTERM
  HangUp,     // the terminal went away: SIGHUP; the console window closed, logoff, shutdown
};
// How the console asks a running program to stop, as the command line's
// help names it, to fit a line with 32 characters more: "Ctrl-C, SIGTERM or
// SIGHUP (the terminal closed)".
const char* stopRequestsWording();
// The exit statuses those requests end a run with, a line of the help.
const char* stopStatusesWording();

// Calls `onStop` at each request, every time. It runs in a signal handler
// (POSIX) or on a thread of the system's (Windows), so it only sets flags;
// on Windows a closing console waits for the program to end, until the
// system's own limit. A closed pipe on stdout never ends the run (SIGPIPE is
// ignored).
void installStopHandlers(void (*onStop)(StopRequest));

// The program's arguments after its name, as UTF-8.
std::vector<std::string> programArguments(int argc, char** argv);
// Makes the terminal show the UTF-8 the program prints (file names).
void setUpConsole();
// Whether stderr is a terminal that can show a progress bar redrawn in place
// ("\r" and the erase-line sequence); on Windows this turns the console's
// escape sequences on.
bool stderrIsTerminal();
// Lets a program without a console of its own (the GUI on Windows) print
// into the console it was started from: stdout and stderr, where they lead
// nowhere, go to that console. Nothing to do where every program has the
// terminal it was started from.
void attachParentConsole();
