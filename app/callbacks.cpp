#include "app/callbacks.h"

#include "app/gui_frontend.h"
#include "cart/cart_report.h"
#include "ops/cart_info.h"
#include "ops/backup_rom.h"
#include "ops/flash_rom.h"
#include "ops/peek_poke.h"
#include "ops/savegame_backup.h"
#include "ops/savegame_restore.h"
#include "ops/verify_rom.h"

// Each operation reports its outcome in the log; the buttons need no result.
namespace {
template <bool (*op)(Frontend&)>
void runWithGui() {
  GuiFrontend fe;
  op(fe);
}
}  // namespace

void cb_loadROMs_button(Fl_Return_Button*, void*) { runWithGui<flashRom>(); }
void cb_backupROM_button(Fl_Button*, void*) { runWithGui<backupRom>(); }
void cb_getInfos_button(Fl_Button*, void*) { cartInfo(); }
void cb_backupSaveGame_button(Fl_Button*, void*) { runWithGui<backupSaveGame>(); }
void cb_verify_button(Fl_Button*, void*) { runWithGui<verifyRom>(); }
void cb_writeSaveGame_button(Fl_Button*, void*) { runWithGui<restoreSaveGame>(); }
void cb_protectedBlocks_button(Fl_Button*, void*) { showProtectedBlocks(); }
void cb_readByte_button(Fl_Button*, void*) { runWithGui<readByteOp>(); }
void cb_writeByte_button(Fl_Button*, void*) { runWithGui<writeByteOp>(); }
