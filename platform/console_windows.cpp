#include "platform/console.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/wide_text.h"

namespace {
UINT g_outputCodePage = 0;
void (*g_onStop)(StopRequest) = nullptr;

void restoreCodePage() { SetConsoleOutputCP(g_outputCodePage); }

// A program of the GUI subsystem started from a console gets no handles;
// one whose output was redirected has them and keeps them.
bool leadsSomewhere(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: g_onStop(StopRequest::Interrupt); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_onStop(StopRequest::HangUp);
      // The process ends when this returns: waiting lets the operation stop
      // at its next cancel test and the program end by itself, within the
      // few seconds the system allows.
      Sleep(INFINITE);
      return TRUE;
    default: return FALSE;
  }
}
}  // namespace

// A console program gets no signals: the console's Ctrl-C and Ctrl-Break stop
// it as Ctrl-C does, a closing window (logoff, shutdown) as a hang-up does.
const char* stopRequestsWording() { return "Ctrl-C, Ctrl-Break or closing the console window"; }

const char* stopStatusesWording() {
  return "130 stopped by Ctrl-C or Ctrl-Break, 129 by closing the console window.";
}

void installStopHandlers(void (*onStop)(StopRequest)) {
  g_onStop = onStop;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// The arguments as typed, whatever the code page: main's argv holds them in
// the ANSI code page.
std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(narrowed(wide[i]));
  LocalFree(wide);
  return args;
}

// The console shows bytes in its own code page; the one it had comes back
// when the program ends, for the shell that started it.
void setUpConsole() {
  g_outputCodePage = GetConsoleOutputCP();
  if (g_outputCodePage == 0 || g_outputCodePage == CP_UTF8) return;
  if (SetConsoleOutputCP(CP_UTF8)) std::atexit(restoreCodePage);
}

bool stderrIsTerminal() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
         SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void attachParentConsole() {
  const bool outputLeads = leadsSomewhere(STD_OUTPUT_HANDLE);
  const bool errorsLead = leadsSomewhere(STD_ERROR_HANDLE);
  if ((outputLeads && errorsLead) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!outputLeads) std::freopen("CONOUT$", "w", stdout);
  if (!errorsLead) std::freopen("CONOUT$", "w", stderr);
}
