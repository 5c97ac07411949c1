#include "app/callbacks.h"

// The operations are not wired to their buttons yet: each button does nothing.
void cb_loadROMs_button(Fl_Return_Button*, void*) {}
void cb_backupROM_button(Fl_Button*, void*) {}
void cb_getInfos_button(Fl_Button*, void*) {}
void cb_backupSaveGame_button(Fl_Button*, void*) {}
void cb_verify_button(Fl_Button*, void*) {}
void cb_writeSaveGame_button(Fl_Button*, void*) {}
void cb_protectedBlocks_button(Fl_Button*, void*) {}
void cb_readByte_button(Fl_Button*, void*) {}
void cb_writeByte_button(Fl_Button*, void*) {}
