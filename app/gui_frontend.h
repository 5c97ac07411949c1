#pragma once
// The operations' front end in the GUI: the toolkit's file chooser, the number
// dialog and the progress window, all modal, all waited for on the GUI thread.
#include "ops/frontend.h"

class GuiFrontend : public Frontend {
 public:
  std::string chooseFile(const char* title, const char* pattern, FileMode mode,
                         const char* preset) override;
  unsigned int askNumber(const char* prompt) override;
  void progressOpen(const char* title) override;
  void progressSet(float fraction) override;
  void handleEvents() override;
  bool progressShown() override;
  void progressClose() override;
};
