// A file on the GUI's command line, as the desktop hands one over: the log
// shows it once start-up is through, and the choosers that read a file of its
// kind start on it; those that write a file do not.
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>

#include <filesystem>
#include <system_error>

#include "gui/chooser_driver.h"
#include "gui/operation_fixture.h"
#include "support/scratch_dir.h"
#include "unit/savegame_bytes.h"

namespace {

using ButtonFn = Fl_Widget* (*)();

Fl_Widget* flashButton() { return loadROMs_button; }
Fl_Widget* verifyButton() { return verify_button; }
Fl_Widget* backupButton() { return backupROM_button; }
Fl_Widget* saveRestoreButton() { return writeSaveGame_button; }

class DesktopFileTest : public OperationTest {
 protected:
  void TearDown() override {
    OperationTest::TearDown();
    std::error_code ignored;
    if (!made_.empty()) std::filesystem::remove_all(made_, ignored);
  }

  // Starts with `name` (UTF-8, a folder in it made here), made in the starting
  // folder and named relatively, as a terminal would give it; returns the
  // absolute path the log shows, with the system's separators.
  std::string startWithFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    // An earlier start-up in this test may have moved to the home directory.
    std::filesystem::current_path(dir_);
    const std::filesystem::path relative = std::filesystem::u8path(name);
    made_ = dir_ / *relative.begin();
    given_ = (dir_ / relative).make_preferred();
    std::filesystem::create_directories(given_.parent_path());
    writeFile(given_.u8string(), bytes);
    plugIn(0, 13, "official-4m");
    start(name);
    return given_.u8string();
  }

  // What the chooser `button` opens holds in its name field, as a path (the
  // toolkit writes the separators its own way); the chooser is then cancelled.
  std::filesystem::path chooserStart(ButtonFn button, const char* title) {
    std::string field;
    gui::Script script;
    script.waitFor([&] { return gui::readyChooser(title) != nullptr; }).act([&] {
      Fl_File_Chooser* chooser = gui::readyChooser(title);
      field = gui::chooserNameField(chooser)->value();
      gui::dismissChooser(chooser, gui::Dismiss::CancelButton);
    });
    press(button(), script);
    return std::filesystem::u8path(field);
  }

  // The name a chooser's field holds after its folder ("" for the folder
  // alone).
  static std::string nameIn(const std::filesystem::path& field) {
    return field.filename().u8string();
  }

  std::filesystem::path given_;
  std::filesystem::path made_;  // what the file's name made in the starting folder
};

struct RomNameCase {
  const char* given;     // as on the command line
  const char* baseName;  // as the checksum lines name it
};

// Letters beyond ASCII in the name and its folder reach the log and the
// choosers byte for byte, and the file behind them is read (its sums).
TEST_F(DesktopFileTest, ARomImageIsReportedAndOfferedToTheReadingChoosers) {
  const RomNameCase kCases[] = {
      {"given.ngc", "given.ngc"},
      // "spiel é ü/Prüfung ß.ngp"
      {"spiel \xC3\xA9 \xC3\xBC/Pr\xC3\xBC"
       "fung \xC3\x9F.ngp",
       "Pr\xC3\xBC"
       "fung \xC3\x9F.ngp"},
  };
  for (const RomNameCase& c : kCases) {
    SCOPED_TRACE(c.given);
    std::vector<unsigned char> image(0x80000, 0xFF);
    const std::string file = startWithFile(c.given, image);
    const std::string base = c.baseName;
    const std::vector<std::string> lines = gui::browserLines(text_browser);
    const auto heading = std::find(lines.begin(), lines.end(), "Opened with '" + file + "':");
    ASSERT_NE(heading, lines.end());
    EXPECT_EQ(*(heading - 1), "");
    EXPECT_EQ(*(heading + 1), "Header: no licence string (a console will not start this ROM)");
    EXPECT_EQ((heading + 3)->rfind("CRC32 of '" + base + "': 504bf849", 0), 0u) << *(heading + 3);
    EXPECT_EQ((heading + 4)->rfind("SHA-1 of '" + base + "': ", 0), 0u);
    EXPECT_EQ(lines.back().rfind("Known dumps: ", 0), 0u) << "the report comes last";

    const std::filesystem::path given = std::filesystem::u8path(file);
    EXPECT_EQ(chooserStart(flashButton, "Load a ROM"), given);
    EXPECT_EQ(chooserStart(verifyButton, "Verify a ROM"), given);
    EXPECT_EQ(chooserStart(flashButton, "Load a ROM"), given) << "every time";
    EXPECT_EQ(nameIn(chooserStart(backupButton, "Select file for backup")), "VANTERRA DEM.ngp")
        << "a backup never proposes the file it would overwrite";
    EXPECT_EQ(nameIn(chooserStart(saveRestoreButton, "Select save-game file")), "");
    TearDown();
  }
}

TEST_F(DesktopFileTest, ASaveGameIsReportedAndOfferedToWriteSavegame) {
  const std::string file =
      startWithFile("given.ngf", savetest::saveFile({{0x260000, savetest::pattern(0x100, 1)}}));
  const std::vector<std::string> lines = gui::browserLines(text_browser);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{
                "Opened with '" + file + "':",
                "Save-game 'given.ngf': 1 block, 0x100 bytes of save data.",
                "Block 1: NGPCaddr=0x00260000, 0x100 bytes, chip 0 offset 0x060000"}));

  EXPECT_EQ(chooserStart(saveRestoreButton, "Select save-game file"), std::filesystem::path(file));
  EXPECT_EQ(nameIn(chooserStart(flashButton, "Load a ROM")), "");
  EXPECT_EQ(nameIn(chooserStart(verifyButton, "Verify a ROM")), "");
}

TEST_F(DesktopFileTest, WithoutAFileNothingIsAddedOrPreset) {
  plugIn(0, 13, "official-4m");
  start();
  for (const std::string& line : gui::browserLines(text_browser))
    EXPECT_EQ(line.rfind("Opened with", 0), std::string::npos);
  EXPECT_EQ(nameIn(chooserStart(flashButton, "Load a ROM")), "");
}

}  // namespace
