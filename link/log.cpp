/*
 * Formats printf-style messages and hands each finished line to one replaceable sink; without a
 * sink the line is dropped.
 */
#include "link/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
LogSink& sink() {
  // Built on first use, so logging works even during static initialisation.
  static LogSink s;
  return s;
}

// Formats without a length limit: a long line is kept whole, never cut or
// written past a buffer.
std::string formatLine(const char* fmt, va_list args) {
  char small[1024];
  va_list again;
  // The first vsnprintf uses up args; the second pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, fmt, args);
  if (n < 0) {
    va_end(again);
    return std::string();
  }
  // n excludes the terminator: 1023 characters still fit, 1024 take the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    return std::string(small, static_cast<size_t>(n));
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, again);
  va_end(again);
  return std::string(big.data(), static_cast<size_t>(n));
}
}  // namespace

void printWindow(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string line = formatLine(fmt, args);
  va_end(args);
  if (sink()) sink()(line);
}

LogSink setLogSink(LogSink s) {
  LogSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}
