/*
 * Runs test scripts from an FLTK timeout and feeds synthesised events to the toolkit. `start` arms
 * `tick`, which re-arms itself and calls `runNext` until the steps are used up or the deadline has
 * passed. The input helpers fill FLTK's static event fields before calling `Fl::handle`, because
 * widgets read the event from there. Those fields outlive the event, so `resetToolkitState` clears
 * them between tests.
 */
#include "gui/gui_harness.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Window.H>

namespace gui {

namespace {
constexpr double TICK_SECONDS = 0.005;

// Hiding a window takes it off FLTK's list of shown windows, which is what ends the loop.
void hideAllWindows() {
  while (Fl_Window* w = Fl::first_window()) w->hide();
}

void pointAt(Fl_Widget* w) {
  Fl_Window* win = w->top_window();
  // A widget at x 10 with width 80 gives 50; with its window at 200 the root position is 250.
  Fl::e_x = w->x() + w->w() / 2;
  Fl::e_y = w->y() + w->h() / 2;
  Fl::e_x_root = win->x() + Fl::e_x;
  Fl::e_y_root = win->y() + Fl::e_y;
}
}  // namespace

Script::Script(double deadlineSeconds) : deadline_(deadlineSeconds) {}

// A timeout still pending would call `tick` with a destroyed script.
Script::~Script() { Fl::remove_timeout(tick, this); }

Script& Script::then(Step step) {
  steps_.push_back({std::move(step), false});
  return *this;
}

Script& Script::act(std::function<void()> action) {
  steps_.push_back({[action = std::move(action)] {
                      action();
                      return true;
                    },
                    true});
  return *this;
}

Script& Script::waitFor(std::function<bool()> condition) { return then(std::move(condition)); }

void Script::start() {
  running_ = true;
  Fl::add_timeout(TICK_SECONDS, tick, this);
}

void Script::tick(void* self) {
  Script* s = static_cast<Script*>(self);
  // Time is counted in ticks, not read from a clock: the default 5 seconds are about 1000 ticks
  // and can last longer when ticks come late.
  s->elapsed_ += TICK_SECONDS;
  if (s->elapsed_ > s->deadline_) {
    s->timedOut_ = true;
    s->running_ = false;
    hideAllWindows();
    return;
  }
  // The tick after the last step ends the script, so `running_` stays true until then.
  if (s->finished()) {
    s->running_ = false;
    // A late tick can run again inside the same Fl::wait() that ran the last
    // step; with no timeout left that wait would then block for an event. A
    // user's last action is such an event: wake the loop under test, so it
    // tests its condition again.
    Fl::awake();
    return;
  }
  // Re-armed before acting: the step may open a nested loop of its own.
  Fl::repeat_timeout(TICK_SECONDS, tick, self);
  s->runNext();
}

// Passes any number of settled waits in one tick but at most one action: wait, wait, act can all
// run together, and a following step is left to a later tick.
void Script::runNext() {
  while (!finished()) {
    const size_t k = next_;
    if (steps_[k].once) {
      ++next_;
      steps_[k].step();
      return;
    }
    // A changed `next_` means that a nested tick has already moved the script on; advancing again
    // here would skip a step.
    if (!steps_[k].step() || next_ != k) return;
    ++next_;
  }
}

void Script::runToEnd() {
  // A script already started by the test is not armed a second time.
  if (!running_) start();
  while (running_) Fl::wait(TICK_SECONDS * 4);
}

namespace {
void clickWith(Fl_Widget* w, int button, int state) {
  Fl_Window* win = w->top_window();
  pointAt(w);
  Fl::e_keysym = FL_Button + button;
  // The button counts as held during the push and is cleared for the release.
  Fl::e_state = state;
  Fl::e_clicks = 0;
  Fl::e_is_click = 1;
  Fl::handle(FL_PUSH, win);
  Fl::e_state = 0;
  Fl::handle(FL_RELEASE, win);
}
}  // namespace

void click(Fl_Widget* w) { clickWith(w, FL_LEFT_MOUSE, FL_BUTTON1); }

void rightClick(Fl_Widget* w) { clickWith(w, FL_RIGHT_MOUSE, FL_BUTTON3); }

void pressKey(Fl_Window* w, int key, const char* text) {
  Fl::e_keysym = key;
  Fl::e_original_keysym = key;
  Fl::e_state = 0;
  Fl::e_text = const_cast<char*>(text);
  Fl::e_length = static_cast<int>(std::char_traits<char>::length(text));
  Fl::handle(FL_KEYBOARD, w);
  // `text` may be a short-lived buffer, such as the one in `typeText`, so the toolkit must not
  // keep pointing to it.
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
}

void typeText(Fl_Window* w, const std::string& text) {
  for (char c : text) {
    const char one[2] = {c, '\0'};
    // Goes through `unsigned char` so that bytes from 128 up do not become negative key codes.
    pressKey(w, static_cast<unsigned char>(c), one);
  }
}

void requestClose(Fl_Window* w) { Fl::handle(FL_CLOSE, w); }

void waitUntilDrawn(Fl_Window* w) {
  constexpr double STEP_SECONDS = 0.01;
  // Pending damage means not yet drawn. 200 rounds of 0.01 s make the limit of two seconds, or
  // less when events end a wait early.
  for (int i = 0; i < 200 && w->shown() && w->damage(); ++i) {
    Fl::wait(STEP_SECONDS);
  }
}

Fl_Window* findShownWindow(const std::string& title) {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
    if (w->label() && title == w->label()) return w;
  }
  return nullptr;
}

std::vector<std::string> browserLines(const Fl_Browser* b) {
  std::vector<std::string> lines;
  // FLTK numbers browser lines from 1; a line without text becomes "".
  for (int i = 1; i <= b->size(); ++i) lines.emplace_back(b->text(i) ? b->text(i) : "");
  return lines;
}

void resetToolkitState() {
  Fl::e_number = 0;
  Fl::e_x = Fl::e_y = Fl::e_x_root = Fl::e_y_root = 0;
  Fl::e_dx = Fl::e_dy = 0;
  Fl::e_state = 0;
  Fl::e_clicks = 0;
  Fl::e_is_click = 0;
  Fl::e_keysym = Fl::e_original_keysym = 0;
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
  // These three may still point to widgets of the previous test.
  Fl::pushed(nullptr);
  Fl::belowmouse(nullptr);
  Fl::focus(nullptr);
  Fl::atclose = Fl::default_atclose;
}

}  // namespace gui
