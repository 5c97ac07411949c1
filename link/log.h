#pragma once
// The one logging call of every layer: printf-style, one log line per call.
// Where the line goes is the front end's choice (the GUI's browser, stdout,
// a test's vector); until one is set, lines are dropped.
#include <functional>
#include <string>

void printWindow(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

using LogSink = std::function<void(const std::string& line)>;

// Installs the sink for all later lines; returns the one it replaces.
LogSink setLogSink(LogSink sink);
