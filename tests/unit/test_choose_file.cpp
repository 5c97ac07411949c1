// The file question every operation asks through its front end, and what a
// front end that cannot ask answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/terminal_frontend.h"
#include "ops/frontend.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"
#include "support/scripted_frontend.h"

namespace {

using Lines = std::vector<std::string>;
using Mode = Frontend::FileMode;

struct ReplaceCase {
  const char* name;
  Mode mode;
  const char* chosen;  // in the scratch folder, which holds "old.ngp" and "folder/"
  bool answer;         // to "Replace ...?", if it is asked
  bool asked;
  bool kept;  // the choice is given up, with one line
};

const ReplaceCase kCases[] = {
    {"existing file, replaced", Mode::Create, "old.ngp", true, true, false},
    {"existing file, kept", Mode::Create, "old.ngp", false, true, true},
    {"new file", Mode::Create, "new.ngp", false, false, false},
    {"file to read", Mode::Existing, "old.ngp", false, false, false},
    {"not a regular file", Mode::Create, "folder", false, false, false},
};

// Only a regular file about to be created anew is asked about, and keeping
// it ends the question with one line and no file.
TEST(ChooseFileOrSay, AnExistingFileIsReplacedOnlyWhenAllowed) {
  for (const ReplaceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    writeFile(dir.path("old.ngp"), {1, 2, 3});
    std::filesystem::create_directory(dir.path("folder"));
    LogCapture log;
    ScriptedFrontend fe;
    const std::string chosen = dir.path(c.chosen);
    fe.answerFile(chosen);
    fe.answerReplace(c.answer);
    const std::string path = chooseFileOrSay(fe, "Title", "*", c.mode, nullptr);
    EXPECT_EQ(fe.replaceQuestions(), c.asked ? Lines{chosen} : Lines{});
    EXPECT_EQ(path, c.kept ? "" : chosen);
    EXPECT_EQ(log.lines(),
              c.kept ? Lines{"Kept the existing file 'old.ngp'. Nothing was written."} : Lines{});
    EXPECT_EQ(readFile(dir.path("old.ngp")), (std::vector<unsigned char>{1, 2, 3}));
  }
}

// The terminal asks nothing: it replaces as cp does, and a flash goes as its
// options say.
TEST(TerminalFrontend, AnswersFromItsOptionsWithoutAsking) {
  TerminalFrontend fe("game.ngp", {}, nullptr);
  EXPECT_TRUE(fe.mayReplace("game.ngp"));
  for (auto choice : {Frontend::FlashChoice::WriteAll, Frontend::FlashChoice::ChangedOnly})
    EXPECT_EQ(fe.chooseFlash("Erase the cartridge?", choice), choice);
}

}  // namespace
