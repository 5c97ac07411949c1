#pragma once
// The terminal's progress window: one line on a terminal, redrawn in place.
#include <chrono>
#include <cstdio>
#include <string>

// The line for a bar: title, bar, percentage, the rate when the bytes behind
// the whole bar are known (totalBytes > 0), and the time left. `fraction` is
// clamped to 0..1; rate and time left need some elapsed time and progress.
std::string progressLine(const std::string& title, float fraction, double elapsedSeconds,
                         unsigned long totalBytes, bool cancelling);

class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* out) : out_(out) {}
  void start(const char* title, unsigned long totalBytes);
  void set(float fraction) { fraction_ = fraction; }
  void setCancelling() { cancelling_ = true; }
  // Draws the line, at most ten times a second.
  void tick();
  // Around a log line on the same terminal: erase the bar, draw it again.
  void hide();
  void show();
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  void draw();

  std::FILE* out_;
  std::string title_;
  unsigned long totalBytes_ = 0;
  float fraction_ = 0.0f;
  bool active_ = false, visible_ = false, cancelling_ = false;
  Clock::time_point started_, lastDraw_;
};
