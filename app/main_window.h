#pragma once
// The main window: the operation buttons on the right, the message log on the
// left. Built once at start-up; lives for the process.
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Return_Button.H>

extern Fl_Double_Window* window;
extern Fl_Group* operations_group;  // inactive until the firmware check passes
extern Fl_Browser* text_browser;    // the message log
extern Fl_Return_Button* loadROMs_button;
extern Fl_Button* backupROM_button;
extern Fl_Button* getInfos_button;
extern Fl_Button* backupSaveGame_button;
extern Fl_Button* verify_button;
extern Fl_Button* writeSaveGame_button;
extern Fl_Button* protectedBlocks_button;
extern Fl_Button* readByte_button;
extern Fl_Button* writeByte_button;
extern Fl_Button* preferences;

constexpr int MAIN_WINDOW_W = 430;
constexpr int MAIN_WINDOW_H = 429;

// Builds the window with every widget, buttons inactive, and closes it
// (not shown yet). Sets the globals above; returns `window`.
Fl_Double_Window* makeMainWindow();

// Deletes the window and clears the globals (tests build it more than once).
void destroyMainWindow();
