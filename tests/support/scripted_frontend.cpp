/*
 * Records each question, then answers it from the front of a queue the test filled. An empty queue
 * gives a default: no file name, NO_NUMBER, yes to replacing, or the caller's own flash choice.
 * Event rounds of the current progress window drive the scripted cancel.
 */
#include "support/scripted_frontend.h"

std::string ScriptedFrontend::chooseFile(const char* title, const char* pattern, FileMode mode,
                                         const char* preset) {
  FileQuestion q;
  q.title = title ? title : "";
  q.pattern = pattern ? pattern : "";
  // Tells a null preset from an empty one, as both are stored as "".
  q.presetGiven = preset != nullptr;
  q.preset = preset ? preset : "";
  q.mode = mode;
  fileQuestions_.push_back(q);
  if (files_.empty()) return std::string();
  std::string answer = files_.front();
  files_.pop_front();
  return answer;
}

unsigned int ScriptedFrontend::askNumber(const char* prompt) {
  prompts_.push_back(prompt ? prompt : "");
  if (numbers_.empty()) return NO_NUMBER;
  unsigned int n = numbers_.front();
  numbers_.pop_front();
  return n;
}

bool ScriptedFrontend::mayReplace(const std::string& path) {
  replaceQuestions_.push_back(path);
  if (replaces_.empty()) return true;
  const bool replace = replaces_.front();
  replaces_.pop_front();
  return replace;
}

Frontend::FlashChoice ScriptedFrontend::chooseFlash(const std::string& question,
                                                    FlashChoice fromOptions) {
  flashQuestions_.push_back(question);
  if (flashChoices_.empty()) return fromOptions;
  const FlashChoice choice = flashChoices_.front();
  flashChoices_.pop_front();
  return choice;
}

void ScriptedFrontend::progressOpen(const char* title, unsigned long total, Unit unit) {
  titles_.push_back(title ? title : "");
  totals_.push_back(unit == Unit::Bytes ? total : 0);
  // Keeps the real total whatever the unit, as progressSet needs it for the share.
  total_ = total;
  fractions_.push_back(0.0f);
  open_ = true;
  shown_ = true;
  rounds_ = 0;
  if (onProgressOpen) onProgressOpen(titles_.back());
}

void ScriptedFrontend::progressSet(unsigned long done) {
  fractions_.push_back(progressShare(done, total_));
}

void ScriptedFrontend::handleEvents() {
  ++rounds_;
  int window = static_cast<int>(titles_.size()) - 1;
  // Rounds restart with each window: cancelAtEventRound(3, 1) hides the second window in its third
  // round. The window stays open until progressClose, and the default of -1 matches no round.
  if (open_ && window == cancelWindow_ && rounds_ == cancelAt_) shown_ = false;
}

void ScriptedFrontend::progressClose() {
  open_ = false;
  shown_ = false;
}
