// The choosers of the operations that create a file, answered as a person
// does: a name typed key by key into the proposed name or an emptied field.
#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>

#include <filesystem>
#include <string>
#include <vector>

#include "app/log_menu.h"
#include "gui/chooser_driver.h"
#include "gui/operation_fixture.h"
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
      EXPECT_EQ(fieldBeforeEnter, file);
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
