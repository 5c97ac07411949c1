#include "app/log_browser.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>

#include "link/log.h"

namespace {

// The log that got lines since it last scrolled; the toolkit clears it when
// the browser is deleted.
Fl_Widget* unscrolledLog = nullptr;

// Scrolling walks the log's lines, so it waits for the toolkit's next redraw
// (checks run right before it) instead of following every line.
void scrollToNewest(void*) {
  auto* log = static_cast<Fl_Browser*>(unscrolledLog);
  if (!log) return;
  log->lineposition(log->size(), Fl_Browser::BOTTOM);
  unscrolledLog = nullptr;
}

void scrollBeforeNextRedraw(Fl_Browser* log) {
  if (unscrolledLog == log) return;
  scrollToNewest(nullptr);  // another log waiting: it keeps its own place
  static const bool registered = [] {
    Fl::watch_widget_pointer(unscrolledLog);
    Fl::add_check(scrollToNewest);
    return true;
  }();
  (void)registered;
  unscrolledLog = log;
}

}  // namespace

void appendLogLine(Fl_Browser* log, const std::string& line) {
  Fl::lock();
  if (log->size() > MAX_LOG_LINES - 1) log->remove(1);
  // One entry per call: a line break inside the text stays inside the entry.
  log->add(line.c_str());
  scrollBeforeNextRedraw(log);
  Fl::unlock();
}

void installLogBrowser(Fl_Browser* log) {
  setLogSink([log](const std::string& line) { appendLogLine(log, line); });
}
