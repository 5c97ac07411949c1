/*
 * Turns byte counts and times into the progress and closing-line text, with the two text functions
 * shared by the logged line and paceOf supplying unformatted numbers.
 */
#include "ops/transfer_rate.h"

#include <cmath>
#include <cstdio>

#include "link/log.h"

namespace {
constexpr double KIB = 1024.0, MIB = 1024.0 * 1024.0;
}

std::string rateText(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond >= MIB) std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / MIB);
  else std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / KIB);
  return text;
}

std::string durationText(double seconds) {
  // Rounding comes before the split into fields, so 59.6 seconds gives "1:00" rather than a
  // seconds field of 60.
  const long s = std::lround(seconds);
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

Pace paceOf(double fraction, double elapsedSeconds, unsigned long totalBytes) {
  Pace pace;
  const double f = fraction < 0.0 ? 0.0 : fraction > 1.0 ? 1.0 : fraction;
  // Both values are divisors below, so a zero returns the unmatched defaults with measured still
  // false.
  if (f <= 0.0 || elapsedSeconds <= 0.0) return pace;
  pace.measured = true;
  pace.bytesPerSecond = f * static_cast<double>(totalBytes) / elapsedSeconds;
  // Assumes the rest runs at the average pace so far: a quarter done after 10 seconds leaves 10 *
  // 0.75 / 0.25 = 30.
  pace.secondsLeft = elapsedSeconds * (1.0 - f) / f;
  return pace;
}

void logTransferRate(const char* what, unsigned long bytes, double seconds) {
  // A run too short for the clock to see has no rate to give.
  const std::string rate = seconds > 0.0 ? rateText(static_cast<double>(bytes) / seconds) : "--";
  printWindow("%s: %lu bytes in %s (%s).", what, bytes, durationText(seconds).c_str(),
              rate.c_str());
}
