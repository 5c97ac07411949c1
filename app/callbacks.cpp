/*
 * Turns button clicks into operations. Each callback passes its own OperationId to one shared
 * helper, which gives the operation a new GUI front end and the common options, then waits for it
 * to finish.
 */
#include "app/callbacks.h"

#include "app/gui_frontend.h"
#include "app/version.h"
#include "ops/operations.h"

OperationOptions guiOperationOptions() {
  OperationOptions options;
  options.reportProgram = programVersion("Vanterra GUI");
  return options;
}

// Each operation reports its outcome in the log; the buttons need no result.
namespace {
void runWithGui(OperationId id) {
  // Made anew for each click, so no progress title, share or owed event round carries over from
  // the operation before.
  GuiFrontend fe;
  runOperation(id, fe, guiOperationOptions());
}
}  // namespace

void cb_loadROMs_button(Fl_Return_Button*, void*) { runWithGui(OperationId::Flash); }
void cb_backupROM_button(Fl_Button*, void*) { runWithGui(OperationId::Backup); }
void cb_getInfos_button(Fl_Button*, void*) { runWithGui(OperationId::Info); }
void cb_backupSaveGame_button(Fl_Button*, void*) { runWithGui(OperationId::SaveBackup); }
void cb_verify_button(Fl_Button*, void*) { runWithGui(OperationId::Verify); }
void cb_writeSaveGame_button(Fl_Button*, void*) { runWithGui(OperationId::SaveRestore); }
void cb_protectedBlocks_button(Fl_Button*, void*) { runWithGui(OperationId::Protect); }
void cb_readByte_button(Fl_Button*, void*) { runWithGui(OperationId::Peek); }
void cb_writeByte_button(Fl_Button*, void*) { runWithGui(OperationId::Poke); }
