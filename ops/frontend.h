#pragma once
// What an operation asks of its front end (GUI, terminal, or a test's script):
// a file name, a number, and the progress protocol. The operation's steps,
// messages and files live in ops/, once.
#include <string>

class Frontend {
 public:
  enum class FileMode { Existing, Create };
  virtual ~Frontend() = default;
  // Empty result: the user chose nothing. `preset` may be null.
  virtual std::string chooseFile(const char* title, const char* pattern, FileMode mode,
                                 const char* preset) = 0;
  // 0xFFFFFFFF: no value.
  virtual unsigned int askNumber(const char* prompt) = 0;
  virtual void progressOpen(const char* title) = 0;
  // Sets the bar without handling events.
  virtual void progressSet(float fraction) = 0;
  // Lets the front end handle pending events once (where Cancel acts).
  virtual void handleEvents() = 0;
  // The cancel test: false once the user cancelled.
  virtual bool progressShown() = 0;
  virtual void progressClose() = 0;
  // A stop asked for while no progress window is up, which an operation
  // without one tests between its steps: the terminal's Ctrl-C. The GUI
  // offers none.
  virtual bool stopRequested() { return false; }
  // Whether every detection shows the cartridge as Cart Info does: the
  // terminal has no start-up report and shows it by the operation's own.
  virtual bool showsCartAtEveryDetection() const { return false; }
};
