/*
 * Draws a one-line progress display on a stdio stream and keeps redrawing it in place. start()
 * resets progress and clock and draws at once; set() only stores the fraction, which reaches the
 * screen at a later tick() or show(). hide() and show() bracket other output on the same terminal,
 * and finish() erases the line for good.
 */
#include "cli/progress_bar.h"

#include "ops/transfer_rate.h"

namespace {

constexpr int BAR_WIDTH = 20;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
// Return to column 0, then clear to the end of the line, so a shorter line leaves no remains of a
// longer one.
constexpr const char* ERASE_LINE = "\r\033[K";

}  // namespace

std::string progressLine(const std::string& title, float fraction, double elapsedSeconds,
                         unsigned long totalBytes, bool cancelling) {
  // The clamp also keeps BAR_WIDTH - filled from going negative, which as a string length would
  // become huge.
  const double f = fraction < 0.0f ? 0.0 : fraction > 1.0f ? 1.0 : fraction;
  // The nudge keeps 0.29 from showing as 28% through float rounding.
  const int filled = static_cast<int>(f * BAR_WIDTH + 1e-6);
  const Pace pace = paceOf(f, elapsedSeconds, totalBytes);
  // At 0.29, 5.8 cells are cut to 5: five '#' and fifteen '-'.
  std::string line =
      title + " [" + std::string(filled, '#') + std::string(BAR_WIDTH - filled, '-') + "]";
  char field[64];
  std::snprintf(field, sizeof field, " %3d%%", static_cast<int>(f * 100.0 + 1e-6));
  line += field;
  if (totalBytes > 0) line += pace.measured ? "  " + rateText(pace.bytesPerSecond) : "  --.- KiB/s";
  if (cancelling) line += "  cancelling...";
  else if (pace.measured) line += "  " + durationText(pace.secondsLeft) + " left";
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
