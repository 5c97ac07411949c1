#include "app/gui_frontend.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>

#include "app/chooser_typing.h"
#include "app/desktop_file.h"
#include "app/input_window.h"
#include "app/progress_window.h"
#include "app/question_window.h"
#include "ops/path_names.h"
#include "ops/transfer_rate.h"

std::string GuiFrontend::chooseFile(const char* title, const char* pattern, FileMode mode,
                                    const char* preset) {
  const int type = mode == FileMode::Create ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE;
  // Only a chooser that reads a file starts on the desktop's: a backup
  // proposing it would overwrite it.
  if (!preset && mode == FileMode::Existing) preset = desktopFileFor(pattern);
  // Made for this one question and gone when it is answered.
  Fl_File_Chooser chooser(preset, pattern, type, title);
  const ChooserTyping typing(chooser);
  chooser.show();
  // Hidden by OK, Cancel, the close box or Escape.
  while (chooser.shown()) Fl::wait();
  const char* chosen = chooser.count() > 0 ? chooser.value(1) : nullptr;
  return chosen ? chosen : "";
}

unsigned int GuiFrontend::askNumber(const char* prompt) { return makeInputWindow(prompt); }

bool GuiFrontend::mayReplace(const std::string& path) {
  const std::string question = std::string("Replace '") + displayName(path.c_str()) + "'?";
  return askQuestion("Replace the file?", question, {"Replace", "Cancel"}) == 0;
}

Frontend::FlashChoice GuiFrontend::chooseFlash(const std::string& question, FlashChoice) {
  // In the order of FlashChoice, Cancel last.
  static const std::vector<std::string> ANSWERS = {"Erase and write all", "Rewrite changed blocks",
                                                   "Cancel"};
  return static_cast<FlashChoice>(askQuestion("Flash ROM(s)", question, ANSWERS));
}

void GuiFrontend::progressOpen(const char* title, unsigned long total, Unit unit) {
  // One window at a time: a phase's window goes before the next one comes.
  destroyProgressWindow();
  makeProgressWindow(title);
  title_ = title;
  total_ = total;
  totalBytes_ = unit == Unit::Bytes ? total : 0;
  started_ = now_();
  fraction_ = 0.0f;
  drawn_ = false;  // the opening share is drawn by the phase's first round
  roundOwed_ = true;
}

void GuiFrontend::progressSet(unsigned long done) {
  fraction_ = progressShare(done, total_);
  drawn_ = false;
}

void GuiFrontend::handleEvents() {
  if (roundOwed_ || now_() - lastRound_ >= ROUND_INTERVAL) eventRound();
}

void GuiFrontend::showPace() {
  if (totalBytes_ == 0) return;
  const Pace pace =
      paceOf(fraction_, std::chrono::duration<double>(now_() - started_).count(), totalBytes_);
  if (!pace.measured) return;
  retitleProgressWindow(title_ + " \xE2\x80\x94 " + rateText(pace.bytesPerSecond) + ", " +
                        durationText(pace.secondsLeft) + " left");
}

void GuiFrontend::eventRound() {
  updateProgressWindow(fraction_);
  showPace();
  Fl::check();
  // Timed from the round's end: a slow redraw does not make rounds follow
  // each other closer.
  lastRound_ = now_();
  roundOwed_ = false;
  drawn_ = true;
}

bool GuiFrontend::progressShown() { return progress_window && progress_window->shown(); }

void GuiFrontend::progressClose() {
  if (progress_window && !drawn_) eventRound();
  destroyProgressWindow();
}
