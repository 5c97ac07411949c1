#pragma once
// The main window's button callbacks: each runs one operation to its end
// before it returns.
#include "ops/frontend.h"

class Fl_Button;
class Fl_Return_Button;

// The options every button runs its operation with: the defaults and a dump
// report.
OperationOptions guiOperationOptions();

void cb_loadROMs_button(Fl_Return_Button*, void*);
void cb_backupROM_button(Fl_Button*, void*);
void cb_getInfos_button(Fl_Button*, void*);
void cb_backupSaveGame_button(Fl_Button*, void*);
void cb_verify_button(Fl_Button*, void*);
void cb_writeSaveGame_button(Fl_Button*, void*);
void cb_protectedBlocks_button(Fl_Button*, void*);
void cb_readByte_button(Fl_Button*, void*);
void cb_writeByte_button(Fl_Button*, void*);
