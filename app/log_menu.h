#pragma once
// The message log's menu, on a right click: "Copy all" puts the whole log on
// the clipboard as text, "Save log as..." writes it into a file the user
// chooses. The log stays read-only; the menu only reads it.
#include <FL/Fl_Browser.H>
#include <FL/Fl_Menu_Item.H>

#include <string>

// The browser the main window makes for its log: a plain browser that opens
// the menu on a right click.
class LogBrowser : public Fl_Browser {
 public:
  LogBrowser(int x, int y, int w, int h) : Fl_Browser(x, y, w, h) {}
  int handle(int event) override;
};

// The menu's items, ending in an empty one; each calls back with the log.
const Fl_Menu_Item* logMenuItems();

// The log as text: every entry as it is stored, each followed by a line break.
std::string logText(const Fl_Browser* log);

void copyLogToClipboard(const Fl_Browser* log);
// Asks for a file, then writes the log into it as a backup is written (a
// temporary file that takes the name when complete); the outcome is a line
// of the log.
void saveLogAs(const Fl_Browser* log);
