#include "cli/terminal_frontend.h"

#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "cli/progress_size.h"

std::string TerminalFrontend::chooseFile(const char*, const char*, FileMode, const char*) {
  return file_;
}

unsigned int TerminalFrontend::askNumber(const char*) {
  return nextNumber_ < numbers_.size() ? numbers_[nextNumber_++] : 0xFFFFFFFFu;
}

void TerminalFrontend::progressOpen(const char* title) {
  if (bar_) bar_->start(title, progressBytes(title, file_));
}

void TerminalFrontend::progressSet(float fraction) {
  if (bar_) bar_->set(fraction);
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
