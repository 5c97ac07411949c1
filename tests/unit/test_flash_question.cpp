// The question before a flash's first erase: its text, each answer, and the
// line that says how to mend a cartridge a flash left half written.
#include "unit/flash_rom_fixture.h"

namespace {

using Choice = Frontend::FlashChoice;
using Lines = std::vector<std::string>;

struct AnswerCase {
  const char* name;
  Choice answer;
  long chipErases;
  bool blockErases;
  bool written;
};

const AnswerCase kAnswers[] = {
    {"write_all", Choice::WriteAll, 1, false, true},
    {"changed_only", Choice::ChangedOnly, 0, true, true},
    {"cancel", Choice::Cancel, 0, false, false},
};

class FlashQuestion : public FlashRomTest, public ::testing::WithParamInterface<AnswerCase> {};

// Asked once, after the file was read and before anything is erased; the
// answer decides how the flash goes, whatever the options said.
TEST_P(FlashQuestion, TheAnswerDecidesTheFlash) {
  const AnswerCase& c = GetParam();
  plug("flash-16m");
  const Bytes before = cart().dump();
  Bytes image = before;
  image[0x30001] ^= 0x5A;
  fe.answerFlash(c.answer);

  EXPECT_EQ(flashImage(image), c.written ? Outcome::Done : Outcome::Failed) << logText();
  EXPECT_EQ(fe.flashQuestions(),
            Lines{"Erase the cartridge ('VANTERRA DEM', 16 Mbit) and write 'image.ngp'?"});
  EXPECT_EQ(cart().chip(0)->counters().chipErases, c.chipErases);
  EXPECT_EQ(cart().chip(0)->counters().blockErases > 0, c.blockErases);
  EXPECT_EQ(cart().dump(), c.written ? image : before);
  if (c.written) {
    EXPECT_EQ(lastLines(2), doneLines());
  } else {
    EXPECT_EQ(lastLines(3),
              (Lines{"", "Flashing cancelled before the erase. Nothing was erased.", ""}));
    EXPECT_TRUE(fe.progressTitles().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, FlashQuestion, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an answer of its own (the terminal's way) the options decide.
TEST_F(FlashRomTest, WithoutAnAnswerTheOptionsDecide) {
  plug("flash-16m");
  Bytes image = cart().dump();
  image[0x30001] ^= 0x5A;
  flashOptions.changedOnly = true;
  EXPECT_EQ(flashImage(image), Outcome::Done) << logText();
  EXPECT_EQ(fe.flashQuestions().size(), 1u);
  EXPECT_EQ(cart().chip(0)->counters().chipErases, 0);
  EXPECT_EQ(cart().dump(), image);
}

const char* const kAdvice =
    "To mend the cartridge, flash 'image.ngp' again: rewriting only the changed blocks is "
    "enough.";

struct HalfCase {
  const char* name;
  Choice answer;
  int cancelWindow;  // the progress window in which Cancel is pressed
  long cancelRound;
  Lines lastLines;
};

const HalfCase kHalfWritten[] = {
    {"write_all_cancelled",
     Choice::WriteAll,
     1,
     5,
     {"Flashing aborted. Cart status unknown.", kAdvice}},
    {"changed_only_cancelled",
     Choice::ChangedOnly,
     1,
     3,
     {"Flashing aborted. Cart status unknown.", "Erased but not written: chip 0 block 3.",
      kAdvice}},
};

class FlashHalfWritten : public FlashRomTest, public ::testing::WithParamInterface<HalfCase> {};

// A flash stopped once something was erased says how to mend the cartridge.
TEST_P(FlashHalfWritten, SaysHowToMendTheCartridge) {
  const HalfCase& c = GetParam();
  plug("flash-16m");
  Bytes image = cart().dump();
  image[0x30001] ^= 0x5A;
  fe.answerFlash(c.answer);
  fe.cancelAtEventRound(c.cancelRound, c.cancelWindow);
  EXPECT_EQ(flashImage(image), Outcome::Failed);
  EXPECT_EQ(lastLines(c.lastLines.size()), c.lastLines) << logText();
}

INSTANTIATE_TEST_SUITE_P(Stops, FlashHalfWritten, ::testing::ValuesIn(kHalfWritten),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed erase leaves the chip in an unknown state: the same line.
TEST_F(FlashRomTest, AFailedEraseSaysHowToMendTheCartridge) {
  plug("flash-16m");
  atPhase("Erasing Cartridge", [&] { linker().unplugAfter(3); });
  EXPECT_EQ(flashImage(makeImage(0x20000, 8)), Outcome::Failed);
  EXPECT_EQ(lastLines(1), Lines{kAdvice}) << logText();
  EXPECT_TRUE(logged("Not able to erase chip 0!"));
}

}  // namespace
