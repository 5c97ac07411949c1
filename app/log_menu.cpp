/*
 * Adds a right-click menu to the message log and carries out its two items. A pick calls back with
 * the log itself, whose lines are joined into one text that goes to the clipboard or into a chosen
 * file.
 */
#include "app/log_menu.h"

#include <FL/Fl.H>

#include <cerrno>
#include <cstdio>

#include "app/gui_frontend.h"
#include "link/log.h"
#include "ops/file_reason.h"
#include "ops/output_file.h"

namespace {

void cbCopyAll(Fl_Widget* w, void*) { copyLogToClipboard(static_cast<Fl_Browser*>(w)); }
void cbSaveAs(Fl_Widget* w, void*) { saveLogAs(static_cast<Fl_Browser*>(w)); }

const Fl_Menu_Item LOG_MENU[] = {
    {"Copy all", 0, cbCopyAll, nullptr, 0, FL_NORMAL_LABEL, 0, 0, 0},
    {"Save log as...", 0, cbSaveAs, nullptr, 0, FL_NORMAL_LABEL, 0, 0, 0},
    {},
};

// False with the reason line in *reason; every byte or none reaches `path`.
bool writeText(const std::string& path, const std::string& text, std::string* reason) {
  // Without a commit the new text does not take the name.
  OutputFile out;
  if (!out.open(path, reason)) return false;
  // Cleared so that an older error is not reported as the reason; a failure that sets no errno
  // falls back to EIO.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out.stream()) == text.size() && out.commit())
    return true;
  *reason = systemReason(errno ? errno : EIO);
  return false;
}

}  // namespace

int LogBrowser::handle(int event) {
  if (event != FL_PUSH || Fl::event_button() != FL_RIGHT_MOUSE) return Fl_Browser::handle(event);
  const Fl_Menu_Item* picked = LOG_MENU->popup(Fl::event_x(), Fl::event_y());
  if (picked) picked->do_callback(this);
  // The click counts as handled even when nothing was picked, so the browser never sees it as a
  // selection.
  return 1;
}

const Fl_Menu_Item* logMenuItems() { return LOG_MENU; }

std::string logText(const Fl_Browser* log) {
  std::string text;
  // Browser lines count from 1.
  for (int i = 1; i <= log->size(); ++i) {
    const char* line = log->text(i);
    text += line ? line : "";
    text += '\n';
  }
  return text;
}

void copyLogToClipboard(const Fl_Browser* log) {
  const std::string text = logText(log);
  // The last argument, 1, picks the clipboard instead of the mouse selection.
  Fl::copy(text.c_str(), static_cast<int>(text.size()), 1);
}

void saveLogAs(const Fl_Browser* log) {
  GuiFrontend fe;
  const std::string path = chooseFileOrSay(fe, "Save log as...", "*.txt",
                                           Frontend::FileMode::Create, "vanterra-log.txt");
  if (path.empty()) return;
  // Read after the chooser closes, so lines logged while it was open are included.
  const std::string text = logText(log);
  std::string reason;
  if (writeText(path, text, &reason)) {
    printWindow("Log saved to '%s'.", path.c_str());
  } else {
    printWindow("Could not save the log to '%s'.", path.c_str());
    printWindow("%s", reason.c_str());
  }
}
