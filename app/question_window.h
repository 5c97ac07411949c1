#pragma once
// A question with a row of answers, each a button, for a step that cannot be
// undone. The last answer is Cancel and the default: Enter gives it, and so
// do Escape and the close box, so that no stray key does harm.
#include <FL/Fl_Double_Window.H>

#include <string>
#include <vector>

extern Fl_Double_Window* question_window;  // null whenever no question is open

// Shows `text` in a modal window titled `title` and waits for an answer: the
// index in `answers` of the button pressed, or that of the last (Cancel) when
// the window was closed.
std::size_t askQuestion(const char* title, const std::string& text,
                        const std::vector<std::string>& answers);
