// A file handed to the program on its command line: a ROM image reported as
// Identify reports it, a save-game by its blocks, told apart by the name.
#include <gtest/gtest.h>

#include <cstdio>

#include "ops/checksums.h"
#include "ops/file_report.h"
#include "savegame_bytes.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"
#include "support/scripted_frontend.h"

namespace {

using Lines = std::vector<std::string>;

// The suffix counts in either letter case, but only at the very end of the path and with a name
// before it: a folder called saves.ngf does not make game.ngp a save-game, and a bare ".ngf" is
// not one either.
TEST(FileReportTest, ASaveGameIsToldByItsName) {
  const struct {
    const char* path;
    bool saveGame;
  } kCases[] = {
      {"game.ngf", true},
      {"/home/me/GAME.NGF", true},
      {"C:\\saves\\Game.Ngf", true},
      {"game.ngp", false},
      {"game.ngc", false},
      {"game.ngf.bak", false},
      {"saves.ngf/game.ngp", false},
      {".ngf", false},
      {"ngf", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(namesSaveGame(c.path), c.saveGame) << c.path;
}

TEST(FileReportTest, ASaveGameShowsEachBlock) {
  ScratchDir dir;
  const std::string file = dir.path("mine.ngf");
  // The sizes add up to the reported total, 0x2000 + 0x40 = 0x2040. The addresses fall on
  // different chips: 0x3F8000 is 0x1F8000 past 0x200000, where chip 0 begins, and 0x800000 is chip
  // 1's first byte.
  writeFile(file, savetest::saveFile({{0x3F8000, savetest::pattern(0x2000, 1)},
                                      {0x800000, savetest::pattern(0x40, 2)}}));
  LogCapture log;
  ScriptedFrontend fe;
  reportGivenFile(fe, file);
  EXPECT_EQ(log.lines(),
            (Lines{"", "Opened with '" + file + "':",
                   "Save-game 'mine.ngf': 2 blocks, 0x2040 bytes of save data.",
                   "Block 1: NGPCaddr=0x003F8000, 0x2000 bytes, chip 0 offset 0x1F8000",
                   "Block 2: NGPCaddr=0x00800000, 0x40 bytes, chip 1 offset 0x000000"}));
  EXPECT_TRUE(fe.fileQuestions().empty()) << "the file is given, not asked for";

  // The same path now holds a single block, to check the singular "1 block". The log is cleared
  // first so that the first report's lines cannot satisfy the check.
  writeFile(file, savetest::saveFile({{0x3F8000, savetest::pattern(0x40, 1)}}));
  log.clear();
  reportGivenFile(fe, file);
  EXPECT_TRUE(log.contains("Save-game 'mine.ngf': 1 block, 0x40 bytes of save data."));
}

TEST(FileReportTest, ASaveGameTheReaderRefusesSaysWhy) {
  ScratchDir dir;
  const std::string file = dir.path("bad.ngf");
  writeFile(file, savetest::fileHeader(0x52, 0, 16));
  LogCapture log;
  ScriptedFrontend fe;
  reportGivenFile(fe, file);
  // The blank line, the "Opened with" line and the refusal, with no block listing after it. A
  // fatal check, since the next line indexes the third entry.
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[2], "restoreSaveGameToCart: Bad NGF file version '" + file + "' 0x52\n");
}

TEST(FileReportTest, ARomImageIsIdentified) {
  ScratchDir dir;
  const std::string file = dir.path("game.ngc");
  // With 0xFF in every byte there is no licence string to find, which gives the header line
  // expected below.
  std::vector<unsigned char> image(0x80000, 0xFF);
  writeFile(file, image);
  LogCapture log;
  ScriptedFrontend fe;
  reportGivenFile(fe, file);
  // The expected sums come from the program's own imageSums, so this checks how they are reported,
  // not the checksum arithmetic.
  const ImageSums sums = imageSums(image);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lx", sums.crc32);
  const Lines& lines = log.lines();
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 2), (Lines{"", "Opened with '" + file + "':"}));
  EXPECT_EQ(lines[2], "Header: no licence string (a console will not start this ROM)");
  EXPECT_TRUE(log.containsRun(
      {std::string("CRC32 of 'game.ngc': ") + crc, "SHA-1 of 'game.ngc': " + sums.sha1}));
  // rfind with position 0 matches only at the start of the line, so the text after the prefix is
  // left open.
  EXPECT_EQ(lines.back().rfind("Known dumps: ", 0), 0u) << lines.back();
}

TEST(FileReportTest, AMissingRomImageIsSaidSo) {
  ScratchDir dir;
  LogCapture log;
  ScriptedFrontend fe;
  reportGivenFile(fe, dir.path("gone.ngp"));
  const std::vector<std::string> lines = log.lines();
  // Stops the test here if there are fewer than two lines, as end() - 2 would then point before
  // the beginning.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"Failed to read 'gone.ngp'",
                                      "Reason: No such file or directory."}));
}

}  // namespace
