// Each operation button through the real dialogs: its file chooser, its
// progress window and Cancel.
#include <FL/Fl_File_Chooser.H>

#include <cctype>
#include <filesystem>

#include "app/version.h"
#include "gui/chooser_driver.h"
#include "gui/operation_fixture.h"
#include "gui/question_driver.h"
#include "link/packets.h"
#include "support/scratch_dir.h"

namespace {

using ButtonFn = Fl_Widget* (*)();

Fl_Widget* flashButton() { return loadROMs_button; }
Fl_Widget* backupButton() { return backupROM_button; }
Fl_Widget* verifyButton() { return verify_button; }
Fl_Widget* saveBackupButton() { return backupSaveGame_button; }
Fl_Widget* saveRestoreButton() { return writeSaveGame_button; }

// The answer to Flash's question before the erase that flashes as before.
void eraseAndWriteAll(gui::Script& script) {
  script.waitFor([] { return gui::questionShown("Flash ROM(s)"); }).act([] {
    gui::reply(gui::Reply::Click, "Erase and write all");
  });
}

bool noName(const std::string& name) { return name.empty(); }
bool trimmedRomName(const std::string& name) { return name == "MY GAME.ngp"; }
// "savegame-" + six letters or digits + ".ngf".
bool freeSaveGameName(const std::string& name) {
  const std::string head = "savegame-", tail = ".ngf";
  if (name.size() != head.size() + 6 + tail.size()) return false;
  if (name.compare(0, head.size(), head) != 0) return false;
  if (name.compare(head.size() + 6, tail.size(), tail) != 0) return false;
  return std::all_of(name.begin() + head.size(), name.begin() + head.size() + 6,
                     [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; });
}

struct ChooserCase {
  const char* name;
  ButtonFn button;
  const char* title;
  const char* pattern;
  int type;
  bool (*proposedOk)(const std::string& baseName);
  gui::Dismiss dismiss;
};

// The chooser each button opens, and "No file selected." when it is
// dismissed, whichever way.
TEST_F(OperationTest, EachButtonAsksWithItsChooser) {
  const ChooserCase cases[] = {
      {"Flash ROM(s)", flashButton, "Load a ROM", "*.{ngp,ngc,rom,bin}", Fl_File_Chooser::SINGLE,
       noName, gui::Dismiss::CancelButton},
      {"Backup ROM", backupButton, "Select file for backup", "*.{ngp,ngc,rom,bin}",
       Fl_File_Chooser::CREATE, trimmedRomName, gui::Dismiss::CloseBox},
      {"Verify ROM", verifyButton, "Verify a ROM", "*.{ngp,ngc,rom,bin}", Fl_File_Chooser::SINGLE,
       noName, gui::Dismiss::Escape},
      {"Backup Savegame", saveBackupButton, "Select file for save-game backup", "*.{ngf}",
       Fl_File_Chooser::CREATE, freeSaveGameName, gui::Dismiss::CancelButton},
      {"Write Savegame", saveRestoreButton, "Select save-game file", "*.{ngf}",
       Fl_File_Chooser::SINGLE, noName, gui::Dismiss::CloseBox},
  };
  sim::PresetOptions options;
  options.romName = "MY GAME";  // padded with blanks in the cartridge
  startWith("official-16m", options);
  for (const ChooserCase& c : cases) {
    SCOPED_TRACE(c.name);
    forgetLog();
    std::string proposed;
    gui::Script script;
    script.waitFor([&] { return gui::readyChooser(c.title) != nullptr; }).act([&] {
      Fl_File_Chooser* chooser = gui::readyChooser(c.title);
      EXPECT_STREQ(chooser->filter(), c.pattern);
      EXPECT_EQ(chooser->type(), c.type);
      proposed = gui::proposedName(chooser);
      gui::dismissChooser(chooser, c.dismiss);
    });
    press(c.button(), script);
    EXPECT_TRUE(c.proposedOk(proposed)) << proposed;
    if (!proposed.empty()) {
      EXPECT_FALSE(std::filesystem::exists(proposed)) << "proposed, never created";
    }
    ASSERT_FALSE(newLines().empty());
    EXPECT_EQ(newLines().back(), "No file selected.");
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename(), ".fltk") << "only the chooser's own settings";
  }
}

struct CancelCase {
  const char* name;
  const char* preset;
  ButtonFn button;
  const char* chooserTitle;
  bool chooseCartImage;  // answer with an image of the cartridge, else a new name
  std::vector<const char*> progressTitles;  // in order; Cancel in the last
  const char* cancelledLine;
  const char* completedPrefix;  // what a run to the end logs
};

// Cancel in the progress window stops the running operation at its next test.
TEST_F(OperationTest, CancelStopsTheOperation) {
  const CancelCase cases[] = {
      {"Backup ROM",
       "official-4m",
       backupButton,
       "Select file for backup",
       false,
       {"Backing up a ROM"},
       "Backup aborted. Deleting the backup file.",
       "Backup done."},
      {"Verify ROM",
       "official-4m",
       verifyButton,
       "Verify a ROM",
       true,
       {"Verifying a ROM"},
       "Verifying cancelled.",
       "Verified 524288 bytes"},
      {"Flash ROM(s)",
       "flash-4m",
       flashButton,
       "Load a ROM",
       true,
       {"Erasing Cartridge", "Writing Cartridge"},
       "Flashing aborted. Cart status unknown.",
       "Flashing done."},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    startWith(c.preset);
    const std::string file = path("chosen.ngp");
    if (c.chooseCartImage) {
      std::string error;
      ASSERT_TRUE(cart_->dumpToFile(file, &error)) << error;
    }
    slowLink();
    std::vector<std::string> titlesSeen;
    gui::Script script(10.0);
    script.waitFor([&] { return gui::readyChooser(c.chooserTitle) != nullptr; }).act([&] {
      gui::answerChooser(gui::readyChooser(c.chooserTitle), file);
    });
    if (c.button == flashButton) eraseAndWriteAll(script);
    for (const char* title : c.progressTitles) {
      script.waitFor([&, title] {
        if (!progressShownWithTitle(title)) return false;
        titlesSeen.emplace_back(title);
        return true;
      });
    }
    script.act([] {
      EXPECT_TRUE(progress_window->modal());
      // The modal window keeps the main window's buttons from starting another.
      gui::click(getInfos_button);
      gui::click(progress_button);
    });
    press(c.button(), script);

    EXPECT_EQ(titlesSeen,
              std::vector<std::string>(c.progressTitles.begin(), c.progressTitles.end()));
    EXPECT_TRUE(logged(c.cancelledLine));
    EXPECT_FALSE(loggedStartingWith(c.completedPrefix));
    EXPECT_FALSE(logged("Chip #0 info:")) << "Cart Info ran during the operation";
    EXPECT_EQ(std::filesystem::exists(file), c.chooseCartImage) << "only the backup is removed";
    linker_->setTrace(nullptr);
    TearDown();
    std::filesystem::remove(file);
  }
}

// Cancel in Flash's read-back window: the cartridge was written, and the log
// says it was not checked; no success line.
TEST_F(OperationTest, CancelWhileReadingBackSaysTheCartridgeWasNotChecked) {
  startWith("flash-4m");
  const std::string file = path("chosen.ngp");
  std::string error;
  ASSERT_TRUE(cart_->dumpToFile(file, &error)) << error;
  // Only the reads are slowed, so the write is quick and the read-back lasts
  // long enough for the script to press Cancel in it.
  linker_->setTrace([](bool toLinker, const unsigned char* data, int len) {
    if (toLinker && len >= PACKET_SIZE && data[0] == OP_READ64XN) usleep(20000);
  });
  gui::Script script(20.0);
  script.waitFor([] { return gui::readyChooser("Load a ROM") != nullptr; }).act([&] {
    gui::answerChooser(gui::readyChooser("Load a ROM"), file);
  });
  eraseAndWriteAll(script);
  script.waitFor([] { return progressShownWithTitle("Reading back"); }).act([] {
    gui::click(progress_button);
  });
  press(flashButton(), script);
  linker_->setTrace(nullptr);

  EXPECT_TRUE(logged("Read-back cancelled: the cartridge was written but not checked."));
  EXPECT_FALSE(loggedStartingWith("Flashing done."));
  EXPECT_FALSE(logged("The cartridge now equals the file."));
}

struct BackupNameCase {
  const char* folder;  // made first, unless empty
  const char* name;    // the backup's file name in it
};

// A whole backup through the dialogs, then a verify of what it wrote, each
// with a window of its own; a name with letters beyond ASCII is the file's
// name on the disk, byte for byte.
TEST_F(OperationTest, BackupThenVerifyComplete) {
  const BackupNameCase kCases[] = {
      {"", "game.ngp"},
      // "spiel é ü/Sicherung ä ö.ngp"
      {"spiel \xC3\xA9 \xC3\xBC", "Sicherung \xC3\xA4 \xC3\xB6.ngp"},
  };
  for (const BackupNameCase& c : kCases) {
    SCOPED_TRACE(c.name);
    startWith("official-4m");
    const std::string name = c.name;
    const std::filesystem::path folder = dir_ / std::filesystem::u8path(c.folder);
    std::filesystem::create_directories(folder);
    const std::string file = (folder / std::filesystem::u8path(name)).u8string();
    gui::Script backup;
    backup.waitFor([] { return gui::readyChooser("Select file for backup") != nullptr; }).act([&] {
      gui::answerChooser(gui::readyChooser("Select file for backup"), file);
    });
    press(backupButton(), backup);
    EXPECT_TRUE(logged("Backup done. Wrote 524288 bytes."));
    EXPECT_TRUE(loggedStartingWith("CRC32 of '" + name + "': "));
    EXPECT_EQ(readFile(file), cart_->dump()) << "read by its name";
    // The GUI names itself in the dump report beside the backup.
    EXPECT_EQ(newLines().back(), "Dump report written to '" + name + ".txt'.");
    const std::vector<unsigned char> report = readFile(file + ".txt");
    const std::string program = "\nProgram: " + programVersion("Vanterra GUI") + "\n";
    EXPECT_NE(std::string(report.begin(), report.end()).find(program), std::string::npos);

    forgetLog();
    gui::Script verify;
    verify.waitFor([] { return gui::readyChooser("Verify a ROM") != nullptr; }).act([&] {
      gui::answerChooser(gui::readyChooser("Verify a ROM"), file);
    });
    press(verifyButton(), verify);
    EXPECT_TRUE(loggedStartingWith("Verified 524288 bytes in ")) << newLines().back();
    TearDown();
  }
}

// A link that dies in the middle of a backup: the window goes, the file too.
TEST_F(OperationTest, FailedTransferDuringBackupRemovesFileAndWindow) {
  startWith("official-4m");
  const std::string file = path("game.ngp");
  gui::Script script;
  script.waitFor([] { return gui::readyChooser("Select file for backup") != nullptr; }).act([&] {
    linker_->unplugAfter(200);  // in the second request of the copy
    gui::answerChooser(gui::readyChooser("Select file for backup"), file);
  });
  press(backupButton(), script);
  EXPECT_TRUE(logged("Wut?! usb recv error.."));
  EXPECT_EQ(newLines().back(), "Backup aborted. Deleting the backup file.");
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
