#pragma once
// Log lines on standard output, one per line, as they come.
class ProgressBar;

// `bar`, when given, is erased before each line and drawn again after it, so
// that a bar and the log can share one terminal.
void logToStdout(ProgressBar* bar);
