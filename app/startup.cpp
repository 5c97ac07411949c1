#include "app/startup.h"

#include <FL/Fl.H>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/desktop_file.h"
#include "app/home_directory.h"
#include "app/linker_watch.h"
#include "app/log_browser.h"
#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/shutdown.h"
#include "app/toolkit_lock.h"
#include "app/version.h"
#include "link/log.h"
#include "link/run_trace.h"
#include "platform/console.h"

namespace {
// The start-up banner: five log lines.
void copyright() {
  printWindow("");
  printWindow("-=> Vanterra GUI v%d.%d build %d <=-", VERSION_MAJOR, VERSION_MINOR, BUILD);
  printWindow("");
  printWindow("%s", LICENSE_LINE);
  printWindow("");
}

// VANTERRA_TRACE names the file that records every packet of the run.
void startTrace(int argc, char** argv, const std::string& file) {
  const char* path = std::getenv(TRACE_ENVIRONMENT);
  if (!path || !*path) return;
  TraceStart start;
  start.path = path;
  start.program = programVersion("vanterra");
  start.command.assign(argv, argv + argc);
  if (!file.empty()) start.command.push_back(file);
  start.files = {file};
  startRunTrace(start);
}

void showCentredOnPointer(Fl_Double_Window* w) {
  w->hotspot(w->w() / 2, w->h() / 2, 0);
  w->size_range(w->w(), w->h(), w->w());
  w->show();
}
}  // namespace

void startVanterra(int argc, char** argv, const std::string& file) {
  // The window can be closed in the event checks below; the run then ends
  // once start-up is through, not halfway with the linker half opened.
  OperationScope startingUp;
  Fl_Double_Window* mainWindow = makeMainWindow();
  progress_window = nullptr;
  showCentredOnPointer(mainWindow);  // greyed buttons on screen before any USB work
  Fl::atclose = closingDown;
  lockToolkitOnce();
  installLogBrowser(text_browser);
  copyright();
  startTrace(argc, argv, file);
  Fl::check();
  setDesktopFile(file);  // before the move to the home directory
  connectLinker();
  changeToHomeDirectory();
  watchLinker();
  mainWindow->show(argc, argv);
  reportDesktopFile();
}

int runVanterra(int argc, char** argv) {
  GuiCommandLine line = parseGuiCommandLine(argc, argv);
  if (line.action != GuiCommandLine::Action::Run) {
    attachParentConsole();  // on Windows the GUI has no console of its own to print in
    return answerGuiCommandLine(line);
  }
  startVanterra(static_cast<int>(line.toolkitArgs.size()) - 1, line.toolkitArgs.data(), line.file);
  const int status = Fl::run();
  endRunTrace("exit " + std::to_string(status));
  return status;
}
