/*
 * Runs a modal dialog whose three drop-down choices write each pick straight into the global
 * settings. cb_preferences builds the window, turns the event loop until it is hidden, then
 * deletes it. Choices and settings are tied by entry index, so entries must be added in the order
 * of the tables and the Write_N conversions below.
 */
#include "app/prefs_window.h"

#include <FL/Fl.H>

#include <cstdio>
#include <iterator>

#include "app/fl_callback.h"
#include "cart/settings.h"
#include "link/log.h"

Fl_Double_Window* prefsWindow = nullptr;
Fl_Choice* prefsUnlockButton = nullptr;
Fl_Choice* prefsWriteNButton = nullptr;
Fl_Choice* prefsWriteModeButton = nullptr;
Fl_Button* PrefsCloseButton = nullptr;

namespace {
// Entry index -> setting value; the entry texts in the same order.
const char* const kTurboEntries[] = {"Off", "On", "Auto"};
const unsigned char kTurboValues[] = {TURBO_OFF, TURBO_ON, TURBO_AUTO};
const char* const kWriteModeEntries[] = {"Both chips", "Skip chip0", "Skip chip1"};
const int kSkipChipValues[] = {-1, 0, 1};

// Write_N: 1 to 32 one by one, then 64 to 1024 in steps of 64.
constexpr int WRITE_N_SMALL = 32;
constexpr int WRITE_N_STEP = 64;
// 32 + 1024 / 64 = 48 entries, indexes 0 to 47.
constexpr int WRITE_N_ENTRIES = WRITE_N_SMALL + 1024 / WRITE_N_STEP;

// Index 31 gives 32, index 32 gives (32 - 31) * 64 = 64 and index 47 gives 16 * 64 = 1024.
unsigned int writeNForIndex(int index) {
  if (index < WRITE_N_SMALL) return static_cast<unsigned int>(index + 1);
  return static_cast<unsigned int>(index - (WRITE_N_SMALL - 1)) * WRITE_N_STEP;
}

// Inverse of writeNForIndex for listed values: 512 gives 512 / 64 + 31 = 39. Other values round
// down to an entry: 100 shows as 64, and 33 to 63 show as 32.
int indexForWriteN(unsigned int n) {
  if (n <= static_cast<unsigned int>(WRITE_N_SMALL)) return static_cast<int>(n) - 1;
  return static_cast<int>(n / WRITE_N_STEP) + (WRITE_N_SMALL - 1);
}

// T is deduced from both arguments, so a setting must have exactly its table's element type to
// compile. The result -1 means not found; a skipChip of -1 is itself in the table, at index 0.
template <class T, size_t N>
int indexOf(const T (&values)[N], T value) {
  for (size_t i = 0; i < N; ++i) {
    if (values[i] == value) return static_cast<int>(i);
  }
  return -1;
}

// The picked entry's index, or -1 when it is none of the `count` entries.
int pickedIndex(const Fl_Choice* choice, size_t count) {
  int index = choice->value();
  return index >= 0 && static_cast<size_t>(index) < count ? index : -1;
}

Fl_Choice* makeChoice(int y, int w, const char* label, Fl_Callback* callback) {
  Fl_Choice* choice = new Fl_Choice(10, y, w, 20, label);
  choice->down_box(FL_BORDER_BOX);
  choice->callback(callback);
  choice->align(FL_ALIGN_RIGHT);
  return choice;
}

void makeWidgets() {
  // The constructor makes the window the current group: widgets created before end() become its
  // children and are deleted with it.
  prefsWindow = new Fl_Double_Window(228, 120, "Preferences");
  prefsUnlockButton = makeChoice(10, 80, "Turbo Mode", asFlCallback<cb_prefsUnlockButton>);
  prefsWriteNButton = makeChoice(35, 80, "Write_N", asFlCallback<cb_prefsWriteNButton>);
  prefsWriteModeButton =
      makeChoice(60, 100, "Write Processing", asFlCallback<cb_prefsWriteModeButton>);
  PrefsCloseButton = new Fl_Button(85, 90, 63, 20, "Close");
  PrefsCloseButton->callback(asFlCallback<cb_PrefsCloseButton>);
  prefsWindow->set_modal();
  prefsWindow->size_range(220, 140, 0, 0, 0, 0, 0);
  prefsWindow->end();
  prefsWindow->resizable(prefsWindow);
}

// add() splits its text at | and opens submenus at /, so an entry text holding either would shift
// the indexes away from the tables.
void addEntries() {
  for (const char* entry : kWriteModeEntries) prefsWriteModeButton->add(entry);
  char text[8];
  for (int i = 0; i < WRITE_N_ENTRIES; ++i) {
    std::snprintf(text, sizeof text, "%u", writeNForIndex(i));
    prefsWriteNButton->add(text);
  }
  for (const char* entry : kTurboEntries) prefsUnlockButton->add(entry);
}

// Setting value() from code runs no callback, so this changes no setting. A value missing from its
// table is logged and kept.
void selectCurrentSettings() {
  prefsWriteNButton->value(indexForWriteN(write_N));
  int turbo = indexOf(kTurboValues, G_unlockBypassMode);
  if (turbo >= 0) {
    prefsUnlockButton->value(turbo);
  } else {
    printWindow("Unknown G_unlockBypassMode mode value %d", G_unlockBypassMode);
  }
  int mode = indexOf(kSkipChipValues, skipChip);
  if (mode >= 0) {
    prefsWriteModeButton->value(mode);
  } else {
    printWindow("Unknown skipChip mode value %d", skipChip);
  }
}
}  // namespace

int makePrefsWindow() {
  makeWidgets();
  addEntries();
  selectCurrentSettings();
  prefsWindow->hotspot(prefsWindow, 0);
  prefsWindow->set_modal();
  prefsWindow->show();
  return 0;
}

void cb_preferences(Fl_Button*, void*) {
  makePrefsWindow();
  // Hidden by Close or by the close box (through the window-close hook).
  while (prefsWindow->shown()) Fl::wait();
  delete prefsWindow;
  prefsWindow = nullptr;
}

void cb_prefsUnlockButton(Fl_Choice*, void*) {
  int index = pickedIndex(prefsUnlockButton, std::size(kTurboValues));
  if (index >= 0) G_unlockBypassMode = kTurboValues[index];
}

void cb_prefsWriteNButton(Fl_Choice*, void*) {
  int index = pickedIndex(prefsWriteNButton, WRITE_N_ENTRIES);
  if (index >= 0) write_N = writeNForIndex(index);
}

void cb_prefsWriteModeButton(Fl_Choice*, void*) {
  int index = pickedIndex(prefsWriteModeButton, std::size(kSkipChipValues));
  if (index >= 0) skipChip = kSkipChipValues[index];
}

// Only hides: cb_preferences deletes the window once its loop sees it hidden, after this callback
// has returned.
void cb_PrefsCloseButton(Fl_Button*, void*) { prefsWindow->hide(); }
