// Flash ROM(s) asks before its first erase, and each answer is given as a
// person gives it: a click, Enter, Escape or the close box.
#include <filesystem>

#include "gui/chooser_driver.h"
#include "gui/operation_fixture.h"
#include "gui/question_driver.h"
#include "support/scratch_dir.h"

namespace {

// One row for each way to answer the question. The label names the button for Click rows and is
// empty for the key and close-box rows.
struct FlashAnswer {
  const char* name;
  gui::Reply how;
  const char* label;
  const char* lastLine;  // nullptr: cancelled before the erase
  long chipErases;
};

const FlashAnswer kAnswers[] = {
    {"erase and write all", gui::Reply::Click, "Erase and write all",
     "The cartridge now equals the file.", 1},
    {"rewrite changed blocks", gui::Reply::Click, "Rewrite changed blocks",
     "The cartridge now equals the file.", 0},
    {"Cancel clicked", gui::Reply::Click, "Cancel", nullptr, 0},
    {"Enter", gui::Reply::Enter, "", nullptr, 0},
    {"Escape", gui::Reply::Escape, "", nullptr, 0},
    {"close box", gui::Reply::CloseBox, "", nullptr, 0},
};

TEST_F(OperationTest, FlashAsksBeforeTheFirstErase) {
  for (const FlashAnswer& a : kAnswers) {
    SCOPED_TRACE(a.name);
    startWith("flash-4m");
    std::vector<unsigned char> before = cart_->dump();
    std::vector<unsigned char> image = before;
    // XOR with a nonzero mask always changes the byte, so the file differs from the cartridge in
    // exactly one place. An erase or write that goes missing therefore shows in the dump compared
    // below.
    image[0x20001] ^= 0x5A;
    const std::string file = path("MyHack.ngp");
    writeFile(file, image);
    std::string text;
    bool progressBeforeAnswer = false;
    gui::Script script(10.0);
    script.waitFor([] { return gui::readyChooser("Load a ROM") != nullptr; }).act([&] {
      gui::answerChooser(gui::readyChooser("Load a ROM"), file);
    });
    script.waitFor([] { return gui::questionShown("Flash ROM(s)"); }).act([&] {
      text = gui::questionText();
      // Sampled while the question is still up, because progress_window may come and go before
      // press() returns.
      progressBeforeAnswer = progress_window != nullptr;
      gui::reply(a.how, a.label);
    });
    press(loadROMs_button, script);

    EXPECT_EQ(text, "Erase the cartridge ('VANTERRA DEM', 4 Mbit) and write 'MyHack.ngp'?");
    EXPECT_FALSE(progressBeforeAnswer);
    if (a.lastLine) {
      EXPECT_EQ(newLines().back(), a.lastLine);
      EXPECT_EQ(cart_->dump(), image);
    } else {
      // A cancelled run must end with exactly these three entries, so the tail is compared; the
      // size check keeps end() - 3 inside the vector.
      const std::vector<std::string> lines = newLines();
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                (std::vector<std::string>{
                    "", "Flashing cancelled before the erase. Nothing was erased.", ""}));
      EXPECT_EQ(cart_->dump(), before);
    }
    EXPECT_EQ(cart_->chip(0)->counters().chipErases, a.chipErases);
    // Each row starts its own cartridge, so the fixture is taken down by hand here. googletest
    // runs TearDown again after the body, so it has to tolerate a second call.
    TearDown();
    std::filesystem::remove(file);
  }
}

}  // namespace
