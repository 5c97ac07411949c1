#pragma once
// Collects log lines for a test and restores the previous sink afterwards.
#include <string>
#include <vector>

#include "link/log.h"

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  // True when `expected` occurs as consecutive lines somewhere in the log.
  bool containsRun(const std::vector<std::string>& expected) const;
  bool contains(const std::string& line) const { return containsRun({line}); }

 private:
  std::vector<std::string> lines_;
  LogSink previous_;
};
