#include "app/log_browser.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>

#include "link/log.h"

void appendLogLine(Fl_Browser* log, const std::string& line) {
  Fl::lock();
  if (log->size() > MAX_LOG_LINES - 1) log->remove(1);
  // One entry per call: a line break inside the text stays inside the entry.
  log->add(line.c_str());
  log->lineposition(log->size(), Fl_Browser::BOTTOM);
  Fl::unlock();
}

void installLogBrowser(Fl_Browser* log) {
  setLogSink([log](const std::string& line) { appendLogLine(log, line); });
}
