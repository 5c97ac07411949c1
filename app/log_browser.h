#pragma once
// The GUI's end of printWindow: every line goes into the message log.
#include <string>

class Fl_Browser;

constexpr int MAX_LOG_LINES = 2000;

// Appends one line (dropping the oldest beyond MAX_LOG_LINES); the log
// scrolls to its newest line once, before the toolkit next redraws. Takes the
// toolkit's lock, so it is safe from any thread.
void appendLogLine(Fl_Browser* log, const std::string& line);

// Sends every later printWindow line to `log`.
void installLogBrowser(Fl_Browser* log);
