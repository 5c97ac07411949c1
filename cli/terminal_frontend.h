#pragma once
// The front end of the terminal: the command line answers the operation's
// questions at the point where the GUI would ask them, the progress bar (when
// there is a terminal to draw it on) stands in for the progress window, and
// Ctrl-C for its Cancel button. The log goes to standard output.
#include <cstddef>
#include <string>
#include <vector>

#include "ops/frontend.h"

class ProgressBar;

class TerminalFrontend : public Frontend {
 public:
  // `bar` may be null: no progress is drawn. `secondFile`: the answer to a
  // second file question (save-convert's OUT).
  TerminalFrontend(std::string file, std::vector<unsigned int> numbers, ProgressBar* bar,
                   std::string secondFile = "")
      : file_(std::move(file)),
        secondFile_(std::move(secondFile)),
        numbers_(std::move(numbers)),
        bar_(bar) {}

  // Every file question gets FILE, but for the second with a second file given.
  std::string chooseFile(const char* title, const char* pattern, FileMode mode,
                         const char* preset) override;
  // The numbers in the order given, then "no value".
  unsigned int askNumber(const char* prompt) override;
  // A bar whose phase moves bytes shows a rate too.
  void progressOpen(const char* title, unsigned long total, Unit unit) override;
  void progressSet(unsigned long done) override;
  void handleEvents() override;
  // False from the first Ctrl-C on.
  bool progressShown() override;
  void progressClose() override;
  // True from the first Ctrl-C on, as progressShown turns false.
  bool stopRequested() override;
  bool showsCartAtEveryDetection() const override { return true; }

 private:
  std::string file_;
  std::string secondFile_;
  std::size_t filesAsked_ = 0;
  std::vector<unsigned int> numbers_;
  std::size_t nextNumber_ = 0;
  ProgressBar* bar_;
  unsigned long total_ = 0;  // of the phase shown
};

// Log lines on standard output, one per line, as they come. `bar`, when
// given, is erased before each line and drawn again after it, so that a bar
// and the log can share one terminal.
void logToStdout(ProgressBar* bar);
