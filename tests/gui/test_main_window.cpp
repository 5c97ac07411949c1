/*
 * Checks the main window as built, then its behaviour under resizing, clicks and Enter. Geometry,
 * texts and callbacks are compared with literal values, and the buttons come from one table that
 * the layout, resize and press tests share. The press tests swap the real callbacks for a
 * recorder, so no cartridge operation runs. The operations group starts inactive, and activating
 * it is what lets its buttons respond.
 */
#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <typeinfo>

#include "app/callbacks.h"
#include "app/log_menu.h"
#include "app/prefs_window.h"
#include "app/shutdown.h"
#include "gui/gui_harness.h"
#include "gui/main_window_fixture.h"

namespace {

// Holds the address of the global pointer, not the button, so a row is dereferenced only when a
// test uses it.
struct ButtonRow {
  Fl_Button** global;
  bool returnButton;
  int y;
  const char* label;
  const char* tooltip;
  Fl_Callback* callback;
};

// An Fl_Button** cannot point at a pointer to a derived button type, so the Return button is
// copied into this plain Fl_Button*. buttonTable() refreshes the copy on each call and must
// therefore run after the window is built.
Fl_Button* loadROMsAsButton = nullptr;

// In creation order, which is also the order in the group.
std::vector<ButtonRow> buttonTable() {
  loadROMsAsButton = loadROMs_button;
  return {
      {&loadROMsAsButton, true, 11, "Flash ROM(s)",
       "Load NGP ROM(s) for flashing to the inserted cartridge.", asOperation<cb_loadROMs_button>},
      {&backupROM_button, false, 55, "Backup ROM", "Copy the inserted cartridge to a file.",
       asOperation<cb_backupROM_button>},
      {&getInfos_button, false, 123, "Cart Info", "Get cartridge-specific information.",
       asOperation<cb_getInfos_button>},
      {&backupSaveGame_button, false, 79, "Backup Savegame",
       "Create a NGF file from an official cartridge.  Do not use with flash cart.",
       asOperation<cb_backupSaveGame_button>},
      {&verify_button, false, 31, "Verify ROM",
       "Compare the selected ROM file against the inserted cartridge.",
       asOperation<cb_verify_button>},
      {&writeSaveGame_button, false, 99, "Write Savegame",
       "Write a NGF savegame file to the inserted cartridge.",
       asOperation<cb_writeSaveGame_button>},
      {&protectedBlocks_button, false, 143, "Protected Blocks",
       "List all protected/unprotected blocks.", asOperation<cb_protectedBlocks_button>},
      {&readByte_button, false, 167, "Read Byte", "Read a single byte from the inserted cartridge.",
       asOperation<cb_readByte_button>},
      {&writeByte_button, false, 187, "Write Byte",
       "Write a single byte to the catridge (not necessarily flashing the data to the "
       "cartridge).",
       asOperation<cb_writeByte_button>},
      {&preferences, false, 395, "Preferences", "Set program options.",
       asOperation<cb_preferences>},
  };
}

// Makes a null label or tooltip comparable and printable; building a std::string straight from
// null is undefined.
std::string str(const char* s) { return s ? s : "<null>"; }

TEST_F(MainWindowTest, WindowGroupAndLogLayout) {
  // typeid compares the exact dynamic type, so even a class derived from the expected one would
  // fail here.
  EXPECT_EQ(typeid(*window), typeid(Fl_Double_Window));
  EXPECT_EQ(str(window->label()), "Vanterra");
  EXPECT_EQ(window->w(), 430);
  EXPECT_EQ(window->h(), 429);
  ASSERT_EQ(window->children(), 2);
  EXPECT_EQ(window->child(0), operations_group);
  EXPECT_EQ(window->child(1), text_browser);
  // Only what lies alongside the resizable widget stretches with the window. The log stands beside
  // the group over nearly its whole height, so it grows when the window gets taller.
  EXPECT_EQ(window->resizable(), operations_group);

  EXPECT_EQ(typeid(*operations_group), typeid(Fl_Group));
  EXPECT_EQ(operations_group->x(), 298);
  EXPECT_EQ(operations_group->y(), 6);
  EXPECT_EQ(operations_group->w(), 127);
  EXPECT_EQ(operations_group->h(), 423);
  EXPECT_EQ(operations_group->label(), nullptr);
  EXPECT_FALSE(operations_group->active());
  // With no resizable of its own, the group leaves its children's size and place alone when it is
  // stretched.
  EXPECT_EQ(operations_group->resizable(), nullptr);
  // The background panel at index 0 plus the ten buttons of the table.
  ASSERT_EQ(operations_group->children(), 11);

  Fl_Widget* panel = operations_group->child(0);
  EXPECT_EQ(typeid(*panel), typeid(Fl_Box));
  EXPECT_EQ(panel->x(), 304);
  EXPECT_EQ(panel->y(), 6);
  EXPECT_EQ(panel->w(), 118);
  EXPECT_EQ(panel->h(), 415);
  EXPECT_EQ(panel->label(), nullptr);
  EXPECT_EQ(panel->box(), FL_GTK_THIN_DOWN_BOX);
  EXPECT_EQ(panel->color(), 47u);
  EXPECT_EQ(str(panel->tooltip()),
            "These controls only affect the defaults for new items that are created. These "
            "test the Fl_Tree_Prefs methods.");

  // A plain browser but for its right-click menu.
  EXPECT_EQ(typeid(*text_browser), typeid(LogBrowser));
  EXPECT_EQ(text_browser->x(), 8);
  EXPECT_EQ(text_browser->y(), 7);
  EXPECT_EQ(text_browser->w(), 287);
  EXPECT_EQ(text_browser->h(), 414);
  EXPECT_EQ(text_browser->label(), nullptr);
  EXPECT_EQ(text_browser->box(), FL_GTK_THIN_DOWN_BOX);
  EXPECT_EQ(text_browser->textfont(), FL_COURIER);
  EXPECT_EQ(text_browser->textsize(), 10);
  EXPECT_EQ(text_browser->type(), FL_NORMAL_BROWSER);
  EXPECT_EQ(text_browser->has_scrollbar(), Fl_Browser_::BOTH_ALWAYS);
  EXPECT_EQ(text_browser->scrollbar.align(), FL_ALIGN_RIGHT);
  EXPECT_EQ(text_browser->size(), 0);
}

TEST_F(MainWindowTest, EveryButtonAsTabled) {
  std::vector<ButtonRow> rows = buttonTable();
  for (size_t i = 0; i < rows.size(); ++i) {
    const ButtonRow& row = rows[i];
    SCOPED_TRACE(row.label);
    Fl_Button* b = *row.global;
    ASSERT_NE(b, nullptr);
    // The + 1 skips the panel, so row 0, Flash ROM(s), is child 1. Adding or reordering buttons
    // means changing the table in the same order.
    EXPECT_EQ(operations_group->child(static_cast<int>(i) + 1), b) << "creation order";
    if (row.returnButton) {
      EXPECT_EQ(typeid(*b), typeid(Fl_Return_Button));
    } else {
      EXPECT_EQ(typeid(*b), typeid(Fl_Button));
    }
    EXPECT_EQ(b->x(), 309);
    EXPECT_EQ(b->y(), row.y);
    EXPECT_EQ(b->w(), 108);
    EXPECT_EQ(b->h(), 20);
    EXPECT_EQ(str(b->label()), row.label);
    EXPECT_EQ(str(b->tooltip()), row.tooltip);
    EXPECT_EQ(b->labeltype(), FL_EMBOSSED_LABEL);
    EXPECT_EQ(b->labelsize(), 12);
    EXPECT_EQ(b->user_data(), nullptr);
    // Each asOperation instantiation is a function of its own, so comparing addresses shows that
    // the button is tied to the right handler.
    EXPECT_EQ(b->callback(), row.callback);
  }
}

// Taller stretches the log only; the buttons keep size and place.
TEST_F(MainWindowTest, TallerWindowStretchesOnlyTheLog) {
  // The width stays at 430 and the height grows by 200, from 429 to 629.
  window->resize(window->x(), window->y(), 430, 629);
  EXPECT_EQ(text_browser->x(), 8);
  EXPECT_EQ(text_browser->w(), 287);
  // A range rather than an exact height, because the toolkit scales positions: the log must grow
  // from 414 to at least 600 and still end inside the window.
  EXPECT_GE(text_browser->h(), 600);
  EXPECT_LE(text_browser->y() + text_browser->h(), 629);
  for (const ButtonRow& row : buttonTable()) {
    SCOPED_TRACE(row.label);
    Fl_Button* b = *row.global;
    EXPECT_EQ(b->x(), 309);
    EXPECT_EQ(b->y(), row.y);
    EXPECT_EQ(b->w(), 108);
    EXPECT_EQ(b->h(), 20);
  }
  EXPECT_EQ(operations_group->child(0)->h(), 415);
}

Fl_Widget* lastPressed = nullptr;
int presses = 0;
// Stands in for every button's callback and notes which widget fired and how often.
void recordPress(Fl_Widget* w, void*) {
  lastPressed = w;
  ++presses;
}

class ButtonPressTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Must follow the base SetUp, which has to have built the buttons before their callbacks can
    // be replaced.
    for (const ButtonRow& row : buttonTable()) (*row.global)->callback(recordPress);
    lastPressed = nullptr;
    presses = 0;
  }
};

TEST_F(ButtonPressTest, GreyedButtonsIgnoreClicksUntilActivated) {
  for (const ButtonRow& row : buttonTable()) {
    SCOPED_TRACE(row.label);
    gui::click(*row.global);
    // The count is not reset in this loop, so a press leaking from any earlier button would fail
    // here too.
    EXPECT_EQ(presses, 0);
  }
  operations_group->activate();
  for (const ButtonRow& row : buttonTable()) {
    SCOPED_TRACE(row.label);
    // Reset for each button, so that exactly one press is expected and a double call would show.
    presses = 0;
    gui::click(*row.global);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(lastPressed, *row.global);
  }
}

// Fl_Return_Button takes Enter as a shortcut, but shortcuts do not reach an inactive group. The
// same key is sent before and after activation, and only the second may count.
TEST_F(ButtonPressTest, EnterPressesFlashRomOnlyWhenActive) {
  gui::pressKey(window, FL_Enter, "\r");
  EXPECT_EQ(presses, 0);
  operations_group->activate();
  gui::pressKey(window, FL_Enter, "\r");
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(lastPressed, loadROMs_button);
}

}  // namespace
