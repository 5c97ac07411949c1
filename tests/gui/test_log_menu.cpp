// The log's right-click menu: the whole log onto the clipboard, or into a
// file the user chooses; the log itself stays as it was.
#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Window.H>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/log_menu.h"
#include "gui/chooser_driver.h"
#include "gui/gui_harness.h"
#include "gui/main_window_fixture.h"
#include "support/scratch_dir.h"

namespace {

// Starts each test with three entries that cover the edge cases of joining lines: an empty one,
// one that already ends in a newline, and a plain one.
class LogMenuTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    printWindow("");
    printWindow("Checking for the linker and the cart..\n");
    printWindow("CRC32 of 'a.ngp': 0123abcd");
  }

  // What another program pasting the clipboard would get.
  static std::string pastedClipboard() {
    Fl_Window win(200, 100);
    Fl_Multiline_Input input(0, 0, 200, 100);
    win.end();
    win.show();
    // The 1 selects the clipboard rather than the mouse selection.
    Fl::paste(input, 1);
    return input.value();
  }

  // Right-clicks the log and picks item `index` (0 = the first) with the
  // keyboard, then runs `inside` within what the item opens.
  static void pickFromMenu(int index, gui::Script& inside) {
    gui::Script script;
    // An open popup menu grabs all events, so a non-null Fl::grab() means the menu is up and is
    // also the window to send keys to.
    script.waitFor([] { return Fl::grab() != nullptr; }).act([index, &inside] {
      // The first Down highlights item 0, so index + 1 presses are needed: one for Copy all, two
      // for Save log as.
      for (int i = 0; i <= index; ++i) gui::pressKey(Fl::grab(), FL_Down);
      // Started before Enter, since the picked item may open a chooser that holds control until it
      // is answered.
      inside.start();
      gui::pressKey(Fl::grab(), FL_Enter);
    });
    script.start();
    gui::rightClick(text_browser);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut());
  }

  // Every entry gets a newline of its own. The empty entry becomes a bare newline, and the second,
  // which already ends in one, is followed by a blank line.
  const std::string kText =
      "\nChecking for the linker and the cart..\n\nCRC32 of 'a.ngp': 0123abcd\n";
};

TEST_F(LogMenuTest, TheMenuOffersCopyAndSave) {
  const Fl_Menu_Item* items = logMenuItems();
  EXPECT_STREQ(items[0].label(), "Copy all");
  EXPECT_STREQ(items[1].label(), "Save log as...");
  // A null label ends an FLTK menu array, so this also proves that there are just two items.
  EXPECT_EQ(items[2].label(), nullptr);
}

TEST_F(LogMenuTest, TheTextIsEveryEntryOnItsLine) { EXPECT_EQ(logText(text_browser), kText); }

TEST_F(LogMenuTest, CopyAllPutsTheLogOnTheClipboard) {
  // Puts other text on the clipboard first, so that the paste below can match only if Copy all
  // replaced it.
  Fl::copy("older", 5, 1);
  gui::Script nothing;
  pickFromMenu(0, nothing);
  EXPECT_EQ(pastedClipboard(), kText);
  EXPECT_EQ(text_browser->size(), 3) << "the log is only read";
}

TEST_F(LogMenuTest, SaveLogAsWritesTheFileWhole) {
  ScratchDir dir;
  const std::string file = dir.path("session.txt");
  gui::Script chooser;
  chooser.waitFor([] { return gui::readyChooser("Save log as...") != nullptr; }).act([&] {
    Fl_File_Chooser* c = gui::readyChooser("Save log as...");
    EXPECT_STREQ(c->filter(), "*.txt");
    EXPECT_EQ(c->type(), Fl_File_Chooser::CREATE);
    EXPECT_EQ(gui::proposedName(c), "vanterra-log.txt");
    gui::answerChooser(c, file);
  });
  pickFromMenu(1, chooser);
  EXPECT_TRUE(chooser.finished());
  // The saved bytes are the log as it was before the success message, which is added to the
  // browser only after the write.
  EXPECT_EQ(readFile(file), std::vector<unsigned char>(kText.begin(), kText.end()));
  EXPECT_EQ(gui::browserLines(text_browser).back(), "Log saved to '" + file + "'.");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.dir())) {
    EXPECT_EQ(e.path().filename(), "session.txt") << "no temporary file is left";
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(LogMenuTest, ASaveThatFailsSaysWhyAndLeavesNothing) {
  ScratchDir dir;
  // The folder "missing" is never created, so opening a file in it fails with ENOENT.
  const std::string file = dir.path("missing/session.txt");
  gui::Script chooser;
  chooser.waitFor([] { return gui::readyChooser("Save log as...") != nullptr; }).act([&] {
    gui::answerChooser(gui::readyChooser("Save log as..."), file);
  });
  chooser.start();
  // Called directly, without the menu; the chooser script is already running and answers from
  // within this call.
  saveLogAs(text_browser);
  EXPECT_TRUE(chooser.finished());
  const std::vector<std::string> lines = gui::browserLines(text_browser);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"Could not save the log to '" + file + "'.",
                                      "Reason: " + std::string(std::strerror(ENOENT)) + "."}));
  // Neither the missing folder nor a temporary file may appear after the failure.
  EXPECT_TRUE(std::filesystem::is_empty(dir.dir()));
}

TEST_F(LogMenuTest, NoFileChosenSavesNothing) {
  gui::Script chooser;
  chooser.waitFor([] { return gui::readyChooser("Save log as...") != nullptr; }).act([] {
    gui::dismissChooser(gui::readyChooser("Save log as..."), gui::Dismiss::CancelButton);
  });
  chooser.start();
  saveLogAs(text_browser);
  EXPECT_EQ(gui::browserLines(text_browser).back(), "No file selected.");
}

}  // namespace
