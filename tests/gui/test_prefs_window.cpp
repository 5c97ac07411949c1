/*
 * Drives the preferences dialog as a user would and checks its layout, its starting selections and
 * what it does to the global settings. Most tests pass a body to runDialog, which opens the
 * dialog, runs the body while it is up and closes it again. The dialog and the tests share the
 * globals G_unlockBypassMode, write_N and skipChip: picks are expected to land there at once, and
 * a later opening to read them back. The choice pointers belong to the current opening, so they
 * are used inside the body.
 */
#include <FL/Fl.H>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/prefs_window.h"
#include "app/shutdown.h"
#include "cart/settings.h"
#include "gui/gui_harness.h"
#include "gui/main_window_fixture.h"

namespace {

// FLTK returns a null text when a choice has no selection, and std::string must not be built from
// null.
std::string selected(const Fl_Choice* c) { return c->text() ? c->text() : "<none>"; }

// The pointer is null between openings, so it is tested before shown() is called.
bool prefsOpen() { return prefsWindow && prefsWindow->shown(); }

// The main window as a user sees it after a good start-up, and the settings
// every run starts with.
class PrefsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    // Comes first, because the lines below rely on the main window it sets up.
    MainWindowTest::SetUp();
    Fl::atclose = closingDown;
    operations_group->activate();
  }

  // Presses Preferences; `inside` runs once the dialog is up, then Close.
  void runDialog(
      const std::function<void()>& inside,
      const std::function<void()>& close = [] { gui::click(PrefsCloseButton); }) {
    // The script must be started before the click: the dialog is opened, used and closed while the
    // click is being handled, so the checks after it already see the end state.
    gui::Script script;
    script.waitFor(prefsOpen).act(inside).act(close);
    script.start();
    gui::click(preferences);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut());
    EXPECT_EQ(prefsWindow, nullptr);
  }
};

void pick(Fl_Choice* choice, const char* entry) {
  // A missing entry fails with its name. The assertion returns from this helper only, so the
  // caller's remaining steps, including the close, still run.
  const Fl_Menu_Item* item = choice->find_item(entry);
  ASSERT_NE(item, nullptr) << entry;
  // Unlike setting value(), picked() also runs the choice's callback, which is what stores the
  // setting.
  choice->picked(item);
}

std::vector<std::string> entries(const Fl_Choice* c) {
  std::vector<std::string> texts;
  // FLTK's size() counts the terminating menu item, which has no label, hence the minus one.
  for (int i = 0; i < c->size() - 1; ++i) texts.emplace_back(c->menu()[i].label());
  return texts;
}

TEST_F(PrefsTest, WindowLayoutAndEntries) {
  runDialog([] {
    EXPECT_EQ(std::string(prefsWindow->label()), "Preferences");
    EXPECT_EQ(prefsWindow->w(), 228);
    EXPECT_EQ(prefsWindow->h(), 120);
    EXPECT_TRUE(prefsWindow->modal());
    EXPECT_EQ(prefsWindow->resizable(), prefsWindow);
    // Guards the child(i) calls below. It leaves only this body, so the dialog is still closed.
    ASSERT_EQ(prefsWindow->children(), 4);

    struct Row {
      Fl_Widget* widget;
      int x, y, w, h;
      const char* label;
    };
    const Row rows[] = {
        {prefsUnlockButton, 10, 10, 80, 20, "Turbo Mode"},
        {prefsWriteNButton, 10, 35, 80, 20, "Write_N"},
        {prefsWriteModeButton, 10, 60, 100, 20, "Write Processing"},
        {PrefsCloseButton, 85, 90, 63, 20, "Close"},
    };
    for (int i = 0; i < 4; ++i) {
      const Row& r = rows[i];
      SCOPED_TRACE(r.label);
      EXPECT_EQ(prefsWindow->child(i), r.widget) << "creation order";
      EXPECT_EQ(r.widget->x(), r.x);
      EXPECT_EQ(r.widget->y(), r.y);
      EXPECT_EQ(r.widget->w(), r.w);
      EXPECT_EQ(r.widget->h(), r.h);
      EXPECT_EQ(std::string(r.widget->label()), r.label);
      if (i < 3) {
        // typeid compares the exact dynamic type, so a subclass of Fl_Choice would fail here.
        EXPECT_EQ(typeid(*r.widget), typeid(Fl_Choice));
        EXPECT_EQ(static_cast<Fl_Choice*>(r.widget)->down_box(), FL_BORDER_BOX);
        EXPECT_EQ(r.widget->align(), FL_ALIGN_RIGHT);
      } else {
        EXPECT_EQ(typeid(*r.widget), typeid(Fl_Button));
      }
    }

    EXPECT_EQ(entries(prefsUnlockButton), (std::vector<std::string>{"Off", "On", "Auto"}));
    EXPECT_EQ(entries(prefsWriteModeButton),
              (std::vector<std::string>{"Both chips", "Skip chip0", "Skip chip1"}));
    // Gives 48 entries: 1 to 32 in single steps, then 16 multiples of 64 from 64 to 1024.
    std::vector<std::string> writeN;
    for (int n = 1; n <= 32; ++n) writeN.push_back(std::to_string(n));
    for (int n = 64; n <= 1024; n += 64) writeN.push_back(std::to_string(n));
    EXPECT_EQ(entries(prefsWriteNButton), writeN);
  });
}

TEST_F(PrefsTest, FreshRunShowsTheDefaults) {
  runDialog([] {
    EXPECT_EQ(selected(prefsUnlockButton), "Auto");
    EXPECT_EQ(selected(prefsWriteNButton), "512");
    EXPECT_EQ(selected(prefsWriteModeButton), "Both chips");
  });
}

// Each row changes its choice's selection, so every pick reaches the callback.
TEST_F(PrefsTest, EachPickStoresItsValueAtOnce) {
  struct Row {
    // Points at the global pointer because the rows are built before the dialog exists; it is
    // dereferenced only when the pick is made.
    Fl_Choice** choice;
    const char* entry;
    std::function<long()> setting;
    long expected;
  };
  // The casts bring the three settings to one signed type that can hold both 255 for Auto and -1
  // for Both chips.
  const auto turbo = [] { return static_cast<long>(G_unlockBypassMode); };
  const auto writeN = [] { return static_cast<long>(write_N); };
  const auto chip = [] { return static_cast<long>(skipChip); };
  // Order matters: Auto and Both chips are the starting selections, so each comes last in its
  // group, after another entry has been picked.
  const std::vector<Row> rows = {
      {&prefsUnlockButton, "On", turbo, 1},
      {&prefsUnlockButton, "Off", turbo, 0},
      {&prefsUnlockButton, "Auto", turbo, 255},
      {&prefsWriteNButton, "1", writeN, 1},
      {&prefsWriteNButton, "32", writeN, 32},
      {&prefsWriteNButton, "64", writeN, 64},
      {&prefsWriteNButton, "1024", writeN, 1024},
      {&prefsWriteNButton, "576", writeN, 576},
      {&prefsWriteModeButton, "Skip chip0", chip, 0},
      {&prefsWriteModeButton, "Skip chip1", chip, 1},
      {&prefsWriteModeButton, "Both chips", chip, -1},
  };
  runDialog([&] {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.entry);
      pick(*row.choice, row.entry);
      EXPECT_EQ(row.setting(), row.expected);
    }
  });
}

TEST_F(PrefsTest, ReopeningShowsTheStoredValues) {
  struct Row {
    unsigned char turbo;
    unsigned int writeN;
    int chip;
    const char *turboText, *writeNText, *chipText;
  };
  const Row rows[] = {
      {1, 1, 0, "On", "1", "Skip chip0"},
      {0, 32, 1, "Off", "32", "Skip chip1"},
      {255, 64, -1, "Auto", "64", "Both chips"},
      {1, 1024, -1, "On", "1024", "Both chips"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.writeNText);
    // Written while no dialog is open, so the texts checked below must come from the stored
    // values.
    G_unlockBypassMode = row.turbo;
    write_N = row.writeN;
    skipChip = row.chip;
    runDialog([&] {
      EXPECT_EQ(selected(prefsUnlockButton), row.turboText);
      EXPECT_EQ(selected(prefsWriteNButton), row.writeNText);
      EXPECT_EQ(selected(prefsWriteModeButton), row.chipText);
    });
  }

  // Picked in one opening, shown in the next.
  runDialog([] {
    pick(prefsUnlockButton, "Off");
    pick(prefsWriteNButton, "128");
    pick(prefsWriteModeButton, "Skip chip1");
  });
  // The first window is gone by now, so only the globals can have carried the picks over.
  runDialog([] {
    EXPECT_EQ(selected(prefsUnlockButton), "Off");
    EXPECT_EQ(selected(prefsWriteNButton), "128");
    EXPECT_EQ(selected(prefsWriteModeButton), "Skip chip1");
  });
}

TEST_F(PrefsTest, UnknownValuesSelectNothingAndAreLogged) {
  // Neither number matches an entry. write_N keeps its default, so it should add no line to the
  // log compared below.
  G_unlockBypassMode = 7;
  skipChip = 5;
  runDialog([] {
    // FLTK reports -1 when no item is selected.
    EXPECT_EQ(prefsUnlockButton->value(), -1);
    EXPECT_EQ(prefsWriteModeButton->value(), -1);
  });
  EXPECT_EQ(gui::browserLines(text_browser),
            (std::vector<std::string>{"Unknown G_unlockBypassMode mode value 7",
                                      "Unknown skipChip mode value 5"}));
  // Opening and closing without a pick must not replace even an unknown value.
  EXPECT_EQ(G_unlockBypassMode, 7);
  EXPECT_EQ(skipChip, 5);
}

TEST_F(PrefsTest, CloseBoxAndEscapeKeepThePickedValues) {
  const std::function<void()> closers[] = {
      [] { gui::requestClose(prefsWindow); },
      [] { gui::pressKey(prefsWindow, FL_Escape); },
  };
  for (const auto& close : closers) {
    // Otherwise On would still be stored from the first pass, and the second check could pass
    // without a working pick.
    resetSettings();
    runDialog([] { pick(prefsUnlockButton, "On"); }, close);
    EXPECT_EQ(G_unlockBypassMode, TURBO_ON);
    EXPECT_TRUE(window->shown());
  }
}

// The main window takes no clicks while the dialog is up.
TEST_F(PrefsTest, MainWindowIsBlockedWhileOpen) {
  int presses = 0;
  // Static, so that the lambda can reach the counter without a capture; a capturing lambda does
  // not convert to FLTK's plain function pointer. It is set again on each run because presses is a
  // new local.
  static int* counter = nullptr;
  counter = &presses;
  backupROM_button->callback([](Fl_Widget*, void*) { ++*counter; });
  runDialog([] { gui::click(backupROM_button); });
  EXPECT_EQ(presses, 0);
  // Shows that the callback does count clicks, so the zero above comes from the open dialog.
  gui::click(backupROM_button);
  EXPECT_EQ(presses, 1);
}

// Each opening builds its own window: a mark left on one is gone in the next.
TEST_F(PrefsTest, EachOpeningBuildsANewWindow) {
  // A mark is used instead of comparing window addresses, since a new window may be given the
  // memory of the old one.
  static char mark;
  runDialog([] {
    EXPECT_EQ(prefsWindow->user_data(), nullptr);
    prefsWindow->user_data(&mark);
    prefsUnlockButton->label("marked");
  });
  runDialog([] {
    EXPECT_EQ(prefsWindow->user_data(), nullptr);
    EXPECT_EQ(std::string(prefsUnlockButton->label()), "Turbo Mode");
  });
}

}  // namespace
