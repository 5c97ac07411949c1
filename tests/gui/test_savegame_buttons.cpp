// Backup Savegame and Write Savegame through their choosers and, for the
// restore, its progress window.
#include <stdlib.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "gui/chooser_driver.h"
#include "gui/operation_fixture.h"
#include "support/test_system.h"

namespace {

constexpr unsigned int SAVE_BLOCK = 0x60000;  // the 4 Mbit cartridge's one save block
constexpr unsigned int SAVE_BLOCK_SIZE = 0x10000;

// Answers the chooser titled `title` with `file`.
void answerWith(gui::Script& script, const char* title, const std::string& file) {
  script.waitFor([title] { return gui::readyChooser(title) != nullptr; }).act([title, file] {
    gui::answerChooser(gui::readyChooser(title), file);
  });
}

TEST_F(OperationTest, SaveGameBackupThenRestore) {
  startWith("official-4m");
  const std::string file = path("mine.ngf");
  const std::vector<unsigned char> original = cart_->dump();

  gui::Script backup;
  answerWith(backup, "Select file for save-game backup", file);
  press(backupSaveGame_button, backup);
  EXPECT_EQ(newLines().back(), "Save-game backup done.");
  EXPECT_EQ(std::filesystem::file_size(file), 16u + 16u + SAVE_BLOCK_SIZE);

  // The game saves again: the restore must bring back the backed-up bytes.
  for (unsigned int a = SAVE_BLOCK; a < SAVE_BLOCK + 0x100; ++a) cart_->chip(0)->poke(a, 0);
  forgetLog();
  // Fast enough, the whole restore fits between two of the script's looks.
  slowLink();
  bool windowSeen = false;
  gui::Script restore(10.0);
  answerWith(restore, "Select save-game file", file);
  restore.waitFor([&] { return windowSeen = progressShownWithTitle("Writing a save-game"); });
  press(writeSaveGame_button, restore);
  linker_->setTrace(nullptr);
  EXPECT_TRUE(windowSeen) << ::testing::PrintToString(newLines());
  EXPECT_TRUE(logged("Writing a save-game done."));
  EXPECT_EQ(cart_->dump(), original);
  // The save it replaced was kept first, in the user's data folder.
  const std::filesystem::path copies =
      std::filesystem::path(getenv(DATA_HOME_VARIABLE)) / "vanterra/save-backups";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(copies),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(OperationTest, CancelStopsTheSaveGameRestore) {
  startWith("official-4m");
  const std::string file = path("mine.ngf");
  gui::Script backup;
  answerWith(backup, "Select file for save-game backup", file);
  press(backupSaveGame_button, backup);
  ASSERT_EQ(newLines().back(), "Save-game backup done.");

  forgetLog();
  slowLink();
  gui::Script restore(10.0);
  answerWith(restore, "Select save-game file", file);
  restore.waitFor([] { return progressShownWithTitle("Writing a save-game"); }).act([] {
    gui::click(progress_button);
  });
  press(writeSaveGame_button, restore);
  linker_->setTrace(nullptr);
  // Cancel acts at the first look, before the first erase.
  const std::vector<std::string> lines = newLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"Writing a save-game cancelled.", "Nothing was erased."}));
  EXPECT_FALSE(logged("Writing a save-game done."));
}

}  // namespace
