/*
 * Answers an operation's questions from values fixed at construction and passes its progress to an
 * optional bar. The interrupt flag is polled rather than pushed: progressShown() and
 * stopRequested() report it, and handleEvents() shows it on the bar. Redraws after the first one
 * depend on handleEvents() being called, since progressSet() only stores the share.
 */
#include "cli/terminal_frontend.h"

#include <cstdio>

#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "link/log.h"

std::string TerminalFrontend::chooseFile(const char*, const char*, FileMode, const char*) {
  return ++filesAsked_ == 2 && !secondFile_.empty() ? secondFile_ : file_;
}

unsigned int TerminalFrontend::askNumber(const char*) {
  return nextNumber_ < numbers_.size() ? numbers_[nextNumber_++] : NO_NUMBER;
}

void TerminalFrontend::progressOpen(const char* title, unsigned long total, Unit unit) {
  total_ = total;
  // Passing 0 for other units suppresses the rate; total_ keeps the real count for progressSet().
  if (bar_) bar_->start(title, unit == Unit::Bytes ? total : 0);
}

void TerminalFrontend::progressSet(unsigned long done) {
  if (bar_) bar_->set(progressShare(done, total_));
}

void TerminalFrontend::handleEvents() {
  if (!bar_) return;
  if (interruptRequested()) bar_->setCancelling();
  bar_->tick();
}

bool TerminalFrontend::progressShown() { return !interruptRequested(); }

bool TerminalFrontend::stopRequested() { return interruptRequested(); }

void TerminalFrontend::progressClose() {
  if (bar_) bar_->finish();
}

void logToStdout(ProgressBar* bar) {
  setLogSink([bar](const std::string& line) {
    if (bar) bar->hide();
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line: a reader of a pipe sees each line when it happens.
    std::fflush(stdout);
    // Must follow the flush, or buffered log text could land behind the redrawn bar.
    if (bar) bar->show();
  });
}
