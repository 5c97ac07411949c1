#pragma once
// The Preferences window: Turbo Mode, Write_N and Write Processing, stored
// the moment an entry is picked. A fresh window for each opening.
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>

extern Fl_Double_Window* prefsWindow;  // null whenever the dialog is not open
extern Fl_Choice* prefsUnlockButton;
extern Fl_Choice* prefsWriteNButton;
extern Fl_Choice* prefsWriteModeButton;
extern Fl_Button* PrefsCloseButton;

// Builds the window with the choices set from the current settings and shows it.
int makePrefsWindow();

// The Preferences button: runs the dialog until its window is hidden.
void cb_preferences(Fl_Button*, void*);

void cb_prefsUnlockButton(Fl_Choice*, void*);
void cb_prefsWriteNButton(Fl_Choice*, void*);
void cb_prefsWriteModeButton(Fl_Choice*, void*);
void cb_PrefsCloseButton(Fl_Button*, void*);
