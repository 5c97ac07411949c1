/*
 * Diverts log lines into a list and hands back the displaced sink, so nested captures must end
 * innermost first.
 */
#include "support/log_capture.h"

#include <algorithm>

LogCapture::LogCapture() {
  previous_ = setLogSink([this](const std::string& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() { setLogSink(std::move(previous_)); }

bool LogCapture::containsRun(const std::vector<std::string>& expected) const {
  return std::search(lines_.begin(), lines_.end(), expected.begin(), expected.end()) !=
         lines_.end();
}
