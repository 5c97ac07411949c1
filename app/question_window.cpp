#include "app/question_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>

Fl_Double_Window* question_window = nullptr;

namespace {
constexpr int MARGIN = 10;
constexpr int BUTTON_H = 25;
constexpr int BUTTON_GAP = 6;
constexpr int TEXT_H = 60;
constexpr int MIN_WIDTH = 360;
constexpr int RETURN_MARK_W = 24;  // the return button's arrow beside its label

std::size_t answered = 0;
bool hasAnswer = false;

void cbAnswer(Fl_Widget*, void* index) {
  answered = reinterpret_cast<std::size_t>(index);
  hasAnswer = true;
  question_window->hide();
}

// The default answer is the last, with the return button's arrow.
int buttonWidth(const std::vector<std::string>& answers, std::size_t i) {
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  const int mark = i + 1 == answers.size() ? RETURN_MARK_W : 0;
  return static_cast<int>(fl_width(answers[i].c_str())) + 2 * MARGIN + mark;
}

// Cancel is made first, so that it, not an answer that acts, holds the
// keyboard focus (Space presses the focused button); it stands on the right.
void buildQuestionWindow(const char* title, const std::string& text,
                         const std::vector<std::string>& answers) {
  int rowWidth = -BUTTON_GAP;
  for (std::size_t i = 0; i < answers.size(); ++i) rowWidth += buttonWidth(answers, i) + BUTTON_GAP;
  const int width = std::max(MIN_WIDTH, rowWidth + 2 * MARGIN);
  question_window = new Fl_Double_Window(width, TEXT_H + BUTTON_H + 3 * MARGIN);
  question_window->copy_label(title);
  const int y = TEXT_H + 2 * MARGIN;
  int right = width - MARGIN;
  for (std::size_t i = answers.size(); i-- > 0;) {
    const int w = buttonWidth(answers, i);
    right -= w;
    Fl_Button* b = i + 1 == answers.size() ? new Fl_Return_Button(right, y, w, BUTTON_H)
                                           : new Fl_Button(right, y, w, BUTTON_H);
    b->copy_label(answers[i].c_str());
    b->callback(cbAnswer, reinterpret_cast<void*>(i));
    right -= BUTTON_GAP;
  }
  Fl_Box* message = new Fl_Box(MARGIN, MARGIN, width - 2 * MARGIN, TEXT_H);
  message->copy_label(text.c_str());
  message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  question_window->set_modal();
  question_window->end();
}
}  // namespace

std::size_t askQuestion(const char* title, const std::string& text,
                        const std::vector<std::string>& answers) {
  buildQuestionWindow(title, text, answers);
  hasAnswer = false;
  question_window->hotspot(question_window->w() / 2, question_window->h() / 2, 0);
  question_window->show();
  // Closing the window (close box, Escape) hides it through the close hook.
  while (question_window->shown()) Fl::wait();
  delete question_window;
  question_window = nullptr;
  return hasAnswer ? answered : answers.size() - 1;
}
