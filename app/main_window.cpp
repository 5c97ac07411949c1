/*
 * Builds the main window, with the message log on the left and a column of buttons on the right.
 * The widgets are held in globals, which makeMainWindow fills and destroyMainWindow sets back to
 * null, so that code such as the linker watch can reach them. One table describes the plain
 * buttons, and both creation and clearing run through it.
 */
#include "app/main_window.h"

#include <FL/Fl_Box.H>

#include "app/callbacks.h"
#include "app/log_menu.h"
#include "app/prefs_window.h"
#include "app/shutdown.h"

Fl_Double_Window* window = nullptr;
Fl_Group* operations_group = nullptr;
Fl_Browser* text_browser = nullptr;
Fl_Return_Button* loadROMs_button = nullptr;
Fl_Button* backupROM_button = nullptr;
Fl_Button* getInfos_button = nullptr;
Fl_Button* backupSaveGame_button = nullptr;
Fl_Button* verify_button = nullptr;
Fl_Button* writeSaveGame_button = nullptr;
Fl_Button* protectedBlocks_button = nullptr;
Fl_Button* readByte_button = nullptr;
Fl_Button* writeByte_button = nullptr;
Fl_Button* preferences = nullptr;

namespace {
constexpr int BUTTON_X = 309;
constexpr int BUTTON_W = 108;
constexpr int BUTTON_H = 20;

struct ButtonDef {
  // The address of the button's global, not its value: the loops write through it, once to store
  // the new button and once to clear it.
  Fl_Button** global;
  int y;
  const char* label;
  const char* tooltip;
  Fl_Callback* callback;
};

// Creation order is the focus order; the y values give the order on screen.
const ButtonDef kPlainButtons[] = {
    {&backupROM_button, 55, "Backup ROM", "Copy the inserted cartridge to a file.",
     asOperation<cb_backupROM_button>},
    {&getInfos_button, 123, "Cart Info", "Get cartridge-specific information.",
     asOperation<cb_getInfos_button>},
    {&backupSaveGame_button, 79, "Backup Savegame",
     "Create a NGF file from an official cartridge.  Do not use with flash cart.",
     asOperation<cb_backupSaveGame_button>},
    {&verify_button, 31, "Verify ROM",
     "Compare the selected ROM file against the inserted cartridge.",
     asOperation<cb_verify_button>},
    {&writeSaveGame_button, 99, "Write Savegame",
     "Write a NGF savegame file to the inserted cartridge.", asOperation<cb_writeSaveGame_button>},
    {&protectedBlocks_button, 143, "Protected Blocks", "List all protected/unprotected blocks.",
     asOperation<cb_protectedBlocks_button>},
    {&readByte_button, 167, "Read Byte", "Read a single byte from the inserted cartridge.",
     asOperation<cb_readByte_button>},
    {&writeByte_button, 187, "Write Byte",
     "Write a single byte to the catridge (not necessarily flashing the data to the cartridge).",
     asOperation<cb_writeByte_button>},
    {&preferences, 395, "Preferences", "Set program options.", asOperation<cb_preferences>},
};

void styleButton(Fl_Button* b, const char* tooltip, Fl_Callback* callback) {
  b->tooltip(tooltip);
  b->labeltype(FL_EMBOSSED_LABEL);
  b->labelsize(12);
  b->callback(callback);
}

void makeOperationsGroup() {
  // A new group becomes the toolkit's current one, so the panel and buttons made before end()
  // become its children and go grey or live with it.
  operations_group = new Fl_Group(298, 6, 127, 423);
  // Grey until connectLinker has opened the linker. Preferences is a child too, so it waits as
  // well.
  operations_group->deactivate();

  // Made before the buttons, so that they are drawn on top of it.
  Fl_Box* panel = new Fl_Box(304, 6, 118, 415);
  panel->box(FL_GTK_THIN_DOWN_BOX);
  panel->color(FL_DARK1);
  panel->tooltip(
      "These controls only affect the defaults for new items that are created. These test the "
      "Fl_Tree_Prefs methods.");

  loadROMs_button = new Fl_Return_Button(BUTTON_X, 11, BUTTON_W, BUTTON_H, "Flash ROM(s)");
  styleButton(loadROMs_button, "Load NGP ROM(s) for flashing to the inserted cartridge.",
              asOperation<cb_loadROMs_button>);
  for (const ButtonDef& def : kPlainButtons) {
    *def.global = new Fl_Button(BUTTON_X, def.y, BUTTON_W, BUTTON_H, def.label);
    styleButton(*def.global, def.tooltip, def.callback);
  }

  // No resizable child: the panel and the buttons keep size and place.
  operations_group->resizable(nullptr);
  // Makes the window the current group again. Without this the log would become a child of this
  // group and go grey with the buttons.
  operations_group->end();
}

void makeTextBrowser() {
  text_browser = new LogBrowser(8, 7, 287, 414);
  text_browser->box(FL_GTK_THIN_DOWN_BOX);
  text_browser->textfont(FL_COURIER);
  text_browser->textsize(10);
  text_browser->scrollbar_right();
  text_browser->has_scrollbar(Fl_Browser_::BOTH_ALWAYS);
}
}  // namespace

Fl_Double_Window* makeMainWindow() {
  window = new Fl_Double_Window(MAIN_WINDOW_W, MAIN_WINDOW_H, "Vanterra");
  makeOperationsGroup();
  makeTextBrowser();
  // Taller stretches the log; the width is fixed.
  window->resizable(operations_group);
  // The largest width equals the smallest, which fixes it; the largest height is left at its
  // default, 0, meaning no limit.
  window->size_range(MAIN_WINDOW_W, MAIN_WINDOW_H, MAIN_WINDOW_W);
  window->end();
  return window;
}

void destroyMainWindow() {
  // Deletes the child widgets too, so the globals below are only cleared; deleting through them
  // would free the widgets twice.
  delete window;
  window = nullptr;
  operations_group = nullptr;
  text_browser = nullptr;
  loadROMs_button = nullptr;
  for (const ButtonDef& def : kPlainButtons) *def.global = nullptr;
}
