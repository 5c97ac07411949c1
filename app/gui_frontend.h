#pragma once
// The operations' front end in the GUI: the toolkit's file chooser, the number
// dialog and the progress window, all modal, all waited for on the GUI thread.
#include <chrono>
#include <string>

#include "ops/frontend.h"

class GuiFrontend : public Frontend {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  // Redraws of the bar and event rounds are paced by `now` (tests pass a clock
  // of their own).
  explicit GuiFrontend(Now now = Clock::now) : now_(now) {}

  // A question for an existing file without a preset starts on the
  // desktop's file when it is of the kind asked for.
  std::string chooseFile(const char* title, const char* pattern, FileMode mode,
                         const char* preset) override;
  unsigned int askNumber(const char* prompt) override;
  // "Replace 'game.ngp'?", Replace or Cancel.
  bool mayReplace(const std::string& path) override;
  // The question with its three answers; Cancel is the default.
  FlashChoice chooseFlash(const std::string& question, FlashChoice fromOptions) override;
  // A phase that moves bytes adds its rate and time left to the window's
  // title once they are measured: "<title> — 1.1 MiB/s, 0:03 left".
  void progressOpen(const char* title, unsigned long total, Unit unit) override;
  // Keeps the share for the next event round, which draws it.
  void progressSet(unsigned long done) override;
  // An event round (the bar and title drawn, Fl::check()) when one is due: the first
  // of a phase, then one per ROUND_INTERVAL at most.
  void handleEvents() override;
  bool progressShown() override;
  // The phase's last fraction is drawn before its window goes.
  void progressClose() override;

  // About 20 rounds a second: the bar moves smoothly and Cancel acts within
  // 100 ms, while a request of a millisecond no longer pays for a redraw.
  static constexpr std::chrono::milliseconds ROUND_INTERVAL{50};

 private:
  void eventRound();
  void showPace();

  Now now_;
  Clock::time_point lastRound_{};
  bool roundOwed_ = false;  // a phase began and had no round yet
  bool drawn_ = true;       // the latest fraction is on the screen
  float fraction_ = 0.0f;
  std::string title_;
  unsigned long total_ = 0;
  unsigned long totalBytes_ = 0;  // 0 for a phase that counts no bytes
  Clock::time_point started_{};
};
