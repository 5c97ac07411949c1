#pragma once
// Driving the toolkit in-process: scripted steps that run inside whatever
// event loop the code under test is waiting in, synthesised user input, and
// a fresh start for every test.
#include <functional>
#include <string>
#include <vector>

class Fl_Widget;
class Fl_Window;
class Fl_Browser;

namespace gui {

// A list of steps run one after another from a repeating timeout, so they
// also run inside nested loops (Fl::wait, Fl::check) of the code under test.
// A step returns false while the state it waits for has not settled; it is
// then tried again at the next tick. Once it holds, the step after it runs in
// the same tick: the state may last one event round only, and how many ticks
// fall into one round differs between window systems. An action counts as
// done before it runs: what it sets off may run loops of its own (a chooser's
// value() checks events, a click starts an operation), and the ticks inside
// them go on with the steps after it, never with the same action again. Past
// the deadline every window is hidden, which ends every such loop, and
// timedOut() tells the test.
class Script {
 public:
  using Step = std::function<bool()>;
  explicit Script(double deadlineSeconds = 5.0);
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // A step that may be tried again; it must not run an event loop.
  Script& then(Step step);
  // An action that needs no waiting; it runs exactly once.
  Script& act(std::function<void()> action);
  // Waits until `condition` holds.
  Script& waitFor(std::function<bool()> condition);

  void start();
  bool finished() const { return next_ == steps_.size(); }
  bool timedOut() const { return timedOut_; }
  // Runs the event loop until the script is over (finished or timed out).
  void runToEnd();

 private:
  struct Entry {
    Step step;
    bool once;  // an action: advance first, then run
  };
  static void tick(void* self);
  void runNext();
  std::vector<Entry> steps_;
  size_t next_ = 0;
  double deadline_;
  double elapsed_ = 0;
  bool running_ = false;
  bool timedOut_ = false;
};

// A mouse click (press and release) at the widget's centre, delivered as the
// window system would: greyed widgets and windows blocked by a modal one get
// nothing.
void click(Fl_Widget* w);
// The same with the right mouse button.
void rightClick(Fl_Widget* w);
// A key press sent to `w`'s window as the window system would.
void pressKey(Fl_Window* w, int key, const char* text = "");
// One key press per character of `text`, as typed on a keyboard.
void typeText(Fl_Window* w, const std::string& text);
// The window manager's close request.
void requestClose(Fl_Window* w);

// Runs `handler` in the toolkit's next event round (the next Fl::check or
// Fl::wait), as an input event that arrives now would be handled.
void atNextEventRound(void (*handler)(void*), void* data = nullptr);

// Moves the screen's mouse pointer (what the toolkit's hotspot goes by).
void movePointerTo(int xRoot, int yRoot);

// Waits (at most two seconds) until a newly shown window has been drawn. The
// toolkit draws a window only once the X server has sent its first expose,
// and how soon that comes depends on what went on before.
void waitUntilDrawn(Fl_Window* w);

// The shown window with this exact title, or null.
Fl_Window* findShownWindow(const std::string& title);

std::vector<std::string> browserLines(const Fl_Browser* b);

// Clears the toolkit's event state and restores its default close hook.
void resetToolkitState();

}  // namespace gui
