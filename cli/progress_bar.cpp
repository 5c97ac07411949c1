#include "cli/progress_bar.h"

#include <cmath>

namespace {

constexpr int BAR_WIDTH = 20;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
constexpr const char* ERASE_LINE = "\r\033[K";

std::string formatDuration(double seconds) {
  const long s = std::lround(seconds);
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

std::string progressLine(const std::string& title, float fraction, double elapsedSeconds,
                         unsigned long totalBytes, bool cancelling) {
  const double f = fraction < 0.0f ? 0.0 : fraction > 1.0f ? 1.0 : fraction;
  // The nudge keeps 0.29 from showing as 28% through float rounding.
  const int filled = static_cast<int>(f * BAR_WIDTH + 1e-6);
  const bool measured = f > 0.0 && elapsedSeconds > 0.0;
  std::string line =
      title + " [" + std::string(filled, '#') + std::string(BAR_WIDTH - filled, '-') + "]";
  char field[64];
  std::snprintf(field, sizeof field, " %3d%%", static_cast<int>(f * 100.0 + 1e-6));
  line += field;
  if (totalBytes > 0) {
    if (measured)
      std::snprintf(field, sizeof field, "  %.1f KiB/s", f * totalBytes / 1024.0 / elapsedSeconds);
    else std::snprintf(field, sizeof field, "  --.- KiB/s");
    line += field;
  }
  if (cancelling) line += "  cancelling...";
  else if (measured) line += "  " + formatDuration(elapsedSeconds * (1.0 - f) / f) + " left";
  else line += "  --:-- left";
  return line;
}

void ProgressBar::start(const char* title, unsigned long totalBytes) {
  title_ = title;
  totalBytes_ = totalBytes;
  fraction_ = 0.0f;
  active_ = true;
  started_ = Clock::now();
  draw();
}

void ProgressBar::tick() {
  if (active_ && Clock::now() - lastDraw_ >= REDRAW_INTERVAL) draw();
}

void ProgressBar::hide() {
  if (!visible_) return;
  std::fputs(ERASE_LINE, out_);
  std::fflush(out_);
  visible_ = false;
}

void ProgressBar::show() {
  if (active_) draw();
}

void ProgressBar::finish() {
  hide();
  active_ = false;
}

void ProgressBar::draw() {
  const double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
  const std::string line = progressLine(title_, fraction_, elapsed, totalBytes_, cancelling_);
  std::fprintf(out_, "%s%s", ERASE_LINE, line.c_str());
  std::fflush(out_);
  visible_ = true;
  lastDraw_ = Clock::now();
}
