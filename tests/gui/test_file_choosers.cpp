// The choosers of the operations that create a file, answered as a person
// does: a name typed key by key into the proposed name or an emptied field,
// and the question before an existing file is replaced.
#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/log_menu.h"
#include "app/question_window.h"
#include "gui/chooser_driver.h"
#include "gui/operation_fixture.h"
#include "gui/question_driver.h"
#include "support/scratch_dir.h"

namespace {

// An operation that asks for a file to create, started with `script` acting
// inside it.
struct Creating {
  const char* name;
  const char* title;
  void (*run)();
  const char* doneLine;  // the operation's last line once it wrote the file
};

void pressBackupRom() { gui::click(backupROM_button); }
void pressBackupSaveGame() { gui::click(backupSaveGame_button); }
void saveTheLog() { saveLogAs(text_browser); }

const Creating kCreating[] = {
    {"Backup ROM", "Select file for backup", pressBackupRom, nullptr},
    {"Backup Savegame", "Select file for save-game backup", pressBackupSaveGame,
     "Save-game backup done."},
    {"Save log as", "Save log as...", saveTheLog, nullptr},
};

class FileChooserTest : public OperationTest {
 protected:
  void run(const Creating& c, gui::Script& script) {
    script.start();
    c.run();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut());
  }
};

struct TypingCase {
  const char* name;
  bool emptyFirst;   // BackSpace on the proposed name before typing
  bool fullPath;     // the whole path typed, from its leading '/'
  const char* file;  // the base name typed
};

const TypingCase kTyping[] = {
    {"over the proposed name", false, false, "ab"},
    {"into an emptied field", true, false, "typed name.ngp"},
    {"a full path into an emptied field", true, true, "full.ngp"},
    {"a full path over the proposed name", false, true, "over.ngp"},
};

// Every key goes where a person expects it, and the operation writes exactly
// the name typed.
TEST_F(FileChooserTest, NamesTypedKeyByKeyAreUsedAsTyped) {
  startWith("official-4m");
  std::filesystem::create_directory(dir_ / "sub");
  for (const Creating& c : kCreating) {
    for (const TypingCase& t : kTyping) {
      SCOPED_TRACE(std::string(c.name) + ", " + t.name);
      forgetLog();
      const std::string file = path(std::string("sub/") + t.file);
      // Relative names are the chooser's own folder's: the one it starts in.
      const std::string typed = t.fullPath ? file : std::string(t.file);
      if (!t.fullPath) std::filesystem::current_path(dir_ / "sub");
      std::string fieldBeforeEnter;
      gui::Script script(10.0);
      script.waitFor([&] { return gui::readyChooser(c.title) != nullptr; }).act([&] {
        Fl_File_Chooser* chooser = gui::readyChooser(c.title);
        Fl_Window* w = gui::chooserWindow(chooser);
        if (t.emptyFirst) gui::pressKey(w, FL_BackSpace, "\b");
        gui::typeText(w, typed);
        fieldBeforeEnter = gui::chooserNameField(chooser)->value();
        gui::pressKey(w, FL_Enter, "\r");
      });
      run(c, script);
      std::filesystem::current_path(dir_);
      // The same name, whichever separators the chooser shows (Windows: both).
      EXPECT_EQ(std::filesystem::u8path(fieldBeforeEnter).lexically_normal(),
                std::filesystem::u8path(file).lexically_normal());
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(file)));
      EXPECT_FALSE(logged("No file selected."));
      if (c.doneLine) {
        EXPECT_EQ(newLines().back(), c.doneLine);
      }
      std::filesystem::remove(std::filesystem::u8path(file));
      std::filesystem::remove(std::filesystem::u8path(file + ".txt"));  // a backup's report
    }
  }
}

}  // namespace

namespace {

struct ReplaceAnswer {
  const char* name;
  gui::Reply how;
  const char* label;
  bool replaced;
};

const ReplaceAnswer kReplaceAnswers[] = {
    {"Replace clicked", gui::Reply::Click, "Replace", true},
    {"Cancel clicked", gui::Reply::Click, "Cancel", false},
    {"Enter", gui::Reply::Enter, "", false},
    {"Escape", gui::Reply::Escape, "", false},
    {"close box", gui::Reply::CloseBox, "", false},
};

}  // namespace

// An existing file is replaced only when the user says so; Cancel, the
// default, ends the operation with one line and the file as it was.
TEST_F(FileChooserTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  startWith("official-4m");
  const std::vector<unsigned char> old = {'o', 'l', 'd'};
  for (const Creating& c : kCreating) {
    for (const ReplaceAnswer& a : kReplaceAnswers) {
      SCOPED_TRACE(std::string(c.name) + ", " + a.name);
      const std::string file = path("kept.ngp");
      writeFile(file, old);
      forgetLog();
      std::string text;
      size_t linesAtQuestion = 0;
      gui::Script script(10.0);
      script.waitFor([&] { return gui::readyChooser(c.title) != nullptr; }).act([&] {
        gui::answerChooser(gui::readyChooser(c.title), file);
      });
      script.waitFor([] { return gui::questionShown("Replace the file?"); }).act([&] {
        text = gui::questionText();
        linesAtQuestion = newLines().size();
        gui::reply(a.how, a.label);
      });
      run(c, script);
      EXPECT_EQ(question_window, nullptr);
      EXPECT_EQ(text, "Replace 'kept.ngp'?");
      const std::vector<std::string> lines = newLines();
      const std::vector<std::string> after(lines.begin() + static_cast<long>(linesAtQuestion),
                                           lines.end());
      if (a.replaced) {
        EXPECT_NE(readFile(file), old);
        if (c.doneLine) {
          const auto has = [&](const std::string& line) {
            return std::find(after.begin(), after.end(), line) != after.end();
          };
          EXPECT_TRUE(has(c.doneLine));
          EXPECT_TRUE(has("Replaced the older file 'kept.ngp'."));
        }
      } else {
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(after, std::vector<std::string>{
                             "Kept the existing file 'kept.ngp'. Nothing was written."});
      }
      std::filesystem::remove(file);
      std::filesystem::remove(file + ".txt");
    }
  }
}
