#pragma once
// What an operation asks of its front end (GUI, terminal, or a test's script):
// a file name, a number, and the progress protocol. The operation's steps,
// messages and files live in ops/, once.
//
// Progress goes by counts, not shares: a phase opens with its total and the
// unit it counts in, and reports what it has done as it goes, so a front end
// can show a rate as well as a bar without knowing the operation.
#include <string>
#include <vector>

#include "ops/number_text.h"

// What a front end chooses for a run beyond the answers to its questions:
// the terminal's options; the GUI runs every operation with these defaults
// and its own name for the dump report.
struct OperationOptions {
  unsigned int passes = 1;  // Backup ROM: reads of the cartridge, 1 to BACKUP_MOST_PASSES
  // Flash ROM: refuse a ROM without a licence string (the terminal, unless
  // forced) rather than only warn (the GUI).
  bool refuseUnlicensedRom = false;
  bool readBack = true;                // Flash ROM: read back and compare what it wrote
  bool changedOnly = false;            // Flash ROM: erase and write only the blocks that differ
  std::vector<std::string> dumpLists;  // the user's own lists of known dumps
  // Backup ROM: the program and version a dump report beside the backup
  // names ("vanterra-cli v1.2 build 1001"); empty: no report is written.
  std::string reportProgram;
  // Save Convert: the layout to write (as its --to names it) and the path of
  // the game's ROM (empty: none given).
  std::string saveFormat;
  std::string baseRom;
  // Doctor: read the whole cartridge twice, not its first 64 KiB; and the
  // file its lines also go into (empty: none).
  bool fullRead = false;
  std::string checkUpReport;
};

// How a run ended. Only Verify ROM tells the last two from a failure; for it
// Done means every byte compared was equal.
enum class Outcome {
  Done,
  Failed,
  SaveDataDiffers,  // only unprotected blocks of a cartridge with protected blocks differed
  FileLarger,       // the cartridge passed, but the file goes on past its end
};

// For a step that answers yes or no: Done on yes.
inline Outcome doneIf(bool ok) { return ok ? Outcome::Done : Outcome::Failed; }

class Frontend {
 public:
  enum class FileMode { Existing, Create };
  // How a flash goes on once the cartridge and the file are known.
  enum class FlashChoice {
    WriteAll,     // erase the chips the file reaches and write it whole
    ChangedOnly,  // erase and write only the blocks that differ from the file
    Cancel,       // touch nothing
  };
  // What a phase counts: the bytes it moves, or steps of its own (an erase's
  // sweep, save-game blocks), which give no rate.
  enum class Unit { Bytes, Steps };
  virtual ~Frontend() = default;
  // Empty result: the user chose nothing. `preset` may be null.
  virtual std::string chooseFile(const char* title, const char* pattern, FileMode mode,
                                 const char* preset) = 0;
  // NO_NUMBER: no value (none given, or text that is no number).
  virtual unsigned int askNumber(const char* prompt) = 0;
  // A file chosen to be created exists: whether it may be replaced. Without
  // asking, yes, as cp does; the GUI asks.
  virtual bool mayReplace(const std::string& /*path*/) { return true; }
  // Asked once before a flash's first erase, `question` saying what would be
  // erased and written. Without asking, the answer the options give
  // (`fromOptions`); the GUI asks, with Cancel as its default.
  virtual FlashChoice chooseFlash(const std::string& /*question*/, FlashChoice fromOptions) {
    return fromOptions;
  }
  // Opens a phase's progress window, its bar at 0 of `total` in `unit`.
  virtual void progressOpen(const char* title, unsigned long total, Unit unit) = 0;
  // Sets the bar at `done` of the phase's total without handling events.
  virtual void progressSet(unsigned long done) = 0;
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

// The file the user chose through `fe`, or empty after "No file selected.".
// An existing file chosen to be created is replaced only when `fe` allows it;
// else one line says it was kept, and the result is empty.
std::string chooseFileOrSay(Frontend& fe, const char* title, const char* pattern,
                            Frontend::FileMode mode, const char* preset = nullptr);

// The share of the bar that `done` of `total` fills; none while the total is 0.
inline float progressShare(unsigned long done, unsigned long total) {
  return total == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(total);
}
