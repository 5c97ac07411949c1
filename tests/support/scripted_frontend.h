#pragma once
// A front end that answers from a script: the files and numbers to give, and
// the event round at which the user presses Cancel. It records what the
// operation asked, so tests can check titles, patterns and proposed names.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ops/frontend.h"

class ScriptedFrontend : public Frontend {
 public:
  struct FileQuestion {
    std::string title, pattern, preset;
    bool presetGiven = false;
    FileMode mode = FileMode::Existing;
  };

  void answerFile(std::string path) { files_.push_back(std::move(path)); }
  void answerNumber(unsigned int n) { numbers_.push_back(n); }
  // Answers to "Replace ...?", in order; with none left, yes.
  void answerReplace(bool replace) { replaces_.push_back(replace); }
  // Answers to the question before a flash's first erase, in order; with none
  // left, the answer its options give.
  void answerFlash(FlashChoice choice) { flashChoices_.push_back(choice); }
  // Cancel inside the k-th event round (1 = the first) of progress window
  // number `window` (0 = the first the operation opens).
  void cancelAtEventRound(long k, int window = 0) {
    cancelAt_ = k;
    cancelWindow_ = window;
  }

  // The user stops (Ctrl-C) at the k-th stop test (1 = the first) and after.
  void stopAtTest(long k) { stopAt_ = k; }
  // Called as each progress window opens, with its title: a test acts there.
  std::function<void(const std::string& title)> onProgressOpen;

  std::string chooseFile(const char* title, const char* pattern, FileMode mode,
                         const char* preset) override;
  unsigned int askNumber(const char* prompt) override;
  bool mayReplace(const std::string& path) override;
  FlashChoice chooseFlash(const std::string& question, FlashChoice fromOptions) override;
  void progressOpen(const char* title, unsigned long total, Unit unit) override;
  void progressSet(unsigned long done) override;
  void handleEvents() override;
  bool progressShown() override { return open_ && shown_; }
  void progressClose() override;
  bool stopRequested() override { return stopAt_ > 0 && ++stopTests_ >= stopAt_; }

  const std::vector<FileQuestion>& fileQuestions() const { return fileQuestions_; }
  const std::vector<std::string>& prompts() const { return prompts_; }
  // The paths asked about in "Replace ...?", and the questions before an erase.
  const std::vector<std::string>& replaceQuestions() const { return replaceQuestions_; }
  const std::vector<std::string>& flashQuestions() const { return flashQuestions_; }
  const std::vector<std::string>& progressTitles() const { return titles_; }
  // The byte total each progress window opened with, in the order of the titles.
  // 0 for a window whose phase counts no bytes.
  const std::vector<unsigned long>& progressTotals() const { return totals_; }
  // The bar's share as each window opens (0) and at each set after.
  const std::vector<float>& fractions() const { return fractions_; }
  long eventRounds() const { return rounds_; }
  bool progressOpenNow() const { return open_; }

 private:
  std::deque<std::string> files_;
  std::deque<unsigned int> numbers_;
  std::deque<bool> replaces_;
  std::deque<FlashChoice> flashChoices_;
  std::vector<std::string> replaceQuestions_, flashQuestions_;
  std::vector<FileQuestion> fileQuestions_;
  std::vector<std::string> prompts_, titles_;
  std::vector<unsigned long> totals_;
  std::vector<float> fractions_;
  unsigned long total_ = 0;  // of the window open now
  long cancelAt_ = -1;
  int cancelWindow_ = 0;
  long rounds_ = 0;
  long stopAt_ = -1, stopTests_ = 0;
  bool open_ = false, shown_ = false;
};
