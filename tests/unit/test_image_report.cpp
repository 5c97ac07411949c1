// The image report in the operations: header, checksums and the known-dump
// verdict after Backup ROM, checksums after Verify ROM, header and checksums
// before Flash ROM (with the licence check), the header in Cart Info, and
// Identify on a file.
#include <sys/stat.h>

#include <cstdio>

#include "ops/backup_rom.h"
#include "ops/cart_info.h"
#include "ops/checksums.h"
#include "ops/flash_rom.h"
#include "ops/image_report.h"
#include "ops/known_dumps.h"
#include "ops/verify_rom.h"
#include "rom_ops_fixture.h"
#include "sim/flaky_contacts.h"
#include "support/test_system.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Lines = std::vector<std::string>;
constexpr unsigned int k4Mbit = 0x80000;
constexpr unsigned long kSaveBlock = 0x60000, kSaveBytes = 0x10000;  // official-4m's block 6

class ImageReportTest : public RomOpsTest {
 protected:
  // A 4 Mbit image of game NEOP0007 with a licence string; its save block
  // holds a save (random bytes, not 0xFF).
  static Bytes gameImage(bool licensed = true) {
    Bytes image = makeImage(k4Mbit, "TEST GAME   ");
    const std::string licence = licensed ? "COPYRIGHT BY SNK CORPORATION" : "NO LICENCE HERE";
    std::copy(licence.begin(), licence.end(), image.begin());
    image[0x20] = 0x07;
    image[0x21] = 0x00;
    image[0x22] = 0x01;
    image[0x23] = 0x10;
    return image;
  }
  static const Lines& headerLines() {
    static const Lines lines = {
        "Header: licence string 'COPYRIGHT BY SNK CORPORATION'",
        "Header: game ID NEOP0007, version 1, colour, title 'TEST GAME   '"};
    return lines;
  }
  static std::string crcText(const ImageSums& sums) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08lx", sums.crc32);
    return crc;
  }
  static Lines sumLines(const char* name, const Bytes& image) {
    const ImageSums sums = imageSums(image);
    return {std::string("CRC32 of '") + name + "': " + crcText(sums),
            std::string("SHA-1 of '") + name + "': " + sums.sha1};
  }
  // A user's list in the Logiqx format with one game of the image's sums.
  void listWith(const char* game, const Bytes& image) {
    const ImageSums sums = imageSums(image);
    const std::string list = path("own.dat");
    std::FILE* f = std::fopen(list.c_str(), "w");
    std::fprintf(f,
                 "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"%s\">"
                 "<rom name=\"g.ngp\" size=\"%zu\" crc=\"%s\" sha1=\"%s\"/></game>\n</datafile>\n",
                 game, image.size(), crcText(sums).c_str(), sums.sha1.c_str());
    std::fclose(f);
    options_.dumpLists = {list};
  }
  Lines rawLines() const { return log.lines(); }

  OperationOptions options_;  // the GUI's, with the user's list of listWith()
};

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The save blocks are the cartridge's own: blanking them finds the fresh
// dump on a game cartridge; on a flash cartridge every block is
// unprotected, so the same list does not match.
TEST_F(ImageReportTest, BackupReportsHeaderSumsAndVerdict) {
  const Bytes played = gameImage();
  Bytes fresh = played;
  blankRanges(&fresh, {{kSaveBlock, kSaveBytes}});
  struct Case {
    const char* preset;
    const Bytes* listed;
    Lines verdict;
  };
  const std::vector<Case> cases = {
      {"official-4m", &played, {"Known dumps: matches 'Test Game'."}},
      {"official-4m",
       &fresh,
       {"Known dumps: matches 'Test Game' once the save blocks are blanked (a played "
        "cartridge, its code intact)."}},
      {"flash-4m", &fresh, {"Known dumps: not in the lists."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    insertWithImage(c.preset, played);
    listWith("Test Game", *c.listed);
    std::remove(path("backup.ngp").c_str());  // each case a new file: no "Replaced" line
    fe.answerFile(path("backup.ngp"));
    ASSERT_EQ(backupRom(fe, options_), Outcome::Done);
    const Lines backup = {"4mbit cart detected.", "ROM name: 'TEST GAME   '",
                          "Backing up ROM to 'backup.ngp'", "Backup done. Wrote 524288 bytes.",
                          "Backup: 524288 bytes in 0:01 (512.0 KiB/s)."};
    EXPECT_EQ(rawLines(), backup + headerLines() + sumLines("backup.ngp", played) + c.verdict);
  }
}

TEST_F(ImageReportTest, NoReportAfterAFailedBackup) {
  insertWithImage("official-4m", gameImage());
  listWith("Test Game", gameImage());
  fe.answerFile(path("backup.ngp"));
  fe.cancelAtEventRound(3);
  EXPECT_EQ(backupRom(fe, options_), Outcome::Failed);
  EXPECT_EQ(rawLines().back(), "Backup aborted. Deleting the backup file.");
}

// Dirty contacts: one read of a known game that is not its known dump; the
// log and the dump report both say to clean the contacts.
TEST_F(ImageReportTest, ABadReadOfAKnownGameAdvisesACleaning) {
  const std::string image = path("game.bin");
  writeFile(image, gameImage());
  sim::PresetOptions preset;
  preset.romFile = image;
  std::string error;
  std::unique_ptr<sim::Cartridge> cart = sim::makePreset("official-4m", preset, &error);
  ASSERT_TRUE(cart) << error;
  sim::FlakyContacts contacts(*cart, {0.0001, 3});
  ASSERT_TRUE(insert(std::move(cart), &contacts));
  // A list in the software-list format, whose serial names the game.
  const ImageSums sums = imageSums(gameImage());
  const std::string list = path("game.xml");
  std::FILE* f = std::fopen(list.c_str(), "w");
  std::fprintf(f,
               "<?xml version=\"1.0\"?>\n<softwarelist name=\"ngpc\"><software name=\"tg\">"
               "<description>Test Game</description><info name=\"serial\" value=\"NeoP00070\"/>"
               "<part name=\"cart\" interface=\"ngp_cart\"><dataarea name=\"rom\" "
               "size=\"%u\"><rom name=\"g.ngp\" size=\"%u\" crc=\"%s\" sha1=\"%s\"/>"
               "</dataarea></part></software></softwarelist>\n",
               k4Mbit, k4Mbit, crcText(sums).c_str(), sums.sha1.c_str());
  std::fclose(f);
  options_.dumpLists = {list};
  options_.reportProgram = "vanterra-test v9.9 build 9";
  fe.answerFile(path("backup.ngp"));
  ASSERT_EQ(backupRom(fe, options_), Outcome::Done);
  ASSERT_GT(contacts.flips(), 0);
  const Lines lines = rawLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3].compare(0, 45, "Known dumps: does not match NEOP0007 'Test Ga"),
            0)
      << lines[lines.size() - 3];
  EXPECT_EQ(lines[lines.size() - 2],
            "Known dumps: this may be a bad read; clean the contacts and read it again.");
  const Bytes report = readFile(path("backup.ngp.txt"));
  EXPECT_NE(std::string(report.begin(), report.end())
                .find("\nKnown dumps: differs from the known dumps of its game (a bad read?)\n"
                      "Advice: this may be a bad read; clean the contacts and read it again.\n"),
            std::string::npos);
}

// A device or a pipe is not opened again for the report: a pipe's data is
// gone, and opening it would wait for a writer.
TEST_F(ImageReportTest, NoReportOnWhatIsNotAPlainFile) {
  SKIP_WITHOUT(SystemFeature::DeviceFiles);
  insertCart("official-4m");
  fe.answerFile("/dev/null");
  EXPECT_EQ(backupRom(fe, options_), Outcome::Done);
  EXPECT_EQ(rawLines().back(), "'null' is not a plain file; not examined.");

  ASSERT_EQ(makeFifo(path("pipe.ngp")), 0);
  log.clear();
  fe.answerFile(path("pipe.ngp"));
  EXPECT_FALSE(identifyRomFile(fe, options_));
  EXPECT_EQ(rawLines(), Lines{"'pipe.ngp' is not a plain file; not examined."});
}

TEST_F(ImageReportTest, VerifyEndsWithTheFilesSums) {
  const Bytes image = gameImage();
  insertWithImage("official-4m", image);
  Bytes other = image;
  other[0x100] ^= 0xFF;  // a protected block differs
  for (const Bytes* file : std::vector<const Bytes*>{&image, &other}) {
    log.clear();
    writeFile(path("rom.ngp"), *file);
    fe.answerFile(path("rom.ngp"));
    EXPECT_EQ(verifyRom(fe), file == &image ? Outcome::Done : Outcome::Failed);
    const Lines all = rawLines();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(Lines(all.end() - 2, all.end()), sumLines("rom.ngp", *file));
  }
}

TEST_F(ImageReportTest, FlashShowsTheFileAndChecksItsLicence) {
  struct Case {
    const char* what;
    bool licensed, refuse, flashed;
    Lines notice;
  };
  const std::vector<Case> cases = {
      {"licensed", true, true, true, {}},
      {"unlicensed, warned",
       false,
       false,
       true,
       {"", "Warning! The ROM has no licence string: a console will not start it.", ""}},
      {"unlicensed, refused",
       false,
       true,
       false,
       {"", "Flashing refused: the ROM has no licence string. Nothing was erased.", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    insertCart("flash-4m");
    const Bytes before = emu->cart().dump();
    const Bytes image = gameImage(c.licensed);
    writeFile(path("new.ngp"), image);
    options_.refuseUnlicensedRom = c.refuse;
    emu->bus().record(true);
    fe.answerFile(path("new.ngp"));
    EXPECT_EQ(flashRom(fe, options_), c.flashed ? Outcome::Done : Outcome::Failed);
    const Lines header =
        c.licensed ? headerLines()
                   : Lines{"Header: no licence string (a console will not start this ROM)",
                           headerLines()[1]};
    // All of it before detection, and a refusal ends the run.
    const Lines after = c.flashed ? Lines{"4mbit cart detected."} : Lines{};
    EXPECT_TRUE(log.containsRun(header + sumLines("new.ngp", image) + c.notice + after))
        << ::testing::PrintToString(rawLines());
    if (!c.flashed) {
      EXPECT_EQ(rawLines().back(), "");
    }
    EXPECT_EQ(emu->cart().dump(), c.flashed ? image : before);
    if (!c.flashed) {
      EXPECT_TRUE(emu->bus().cycles().empty()) << "the cartridge was touched";
    }
  }
}

TEST_F(ImageReportTest, CartInfoShowsTheCartridgesHeader) {
  insertWithImage("official-4m", gameImage());
  reportCartInfo(fe);
  EXPECT_EQ(rawLines(),
            (Lines{"Chip #0 info:", "  ManufID  = 0x98", "  DeviceID = 0xAB",
                   "  FactoryProt = 0x81", "4mbit cart detected.", "ROM name: 'TEST GAME   '"} +
             headerLines()));
  insertCart("none");
  reportCartInfo(fe);
  EXPECT_EQ(rawLines(), Lines{"No cart detected!"});
}

// A file, without a cartridge: the save blocks of a 4 Mbit game cartridge.
TEST_F(ImageReportTest, IdentifyJudgesAFile) {
  insertCart("none");  // for the log; identify reaches no linker
  const Bytes played = gameImage();
  Bytes fresh = played;
  blankRanges(&fresh, {{kSaveBlock, kSaveBytes}});
  writeFile(path("game.ngp"), played);
  struct Case {
    const Bytes* listed;
    bool good;
    std::string verdict;
  };
  const std::vector<Case> cases = {
      {&played, true, "Known dumps: matches 'Test Game'."},
      {&fresh, true,
       "Known dumps: matches 'Test Game' once the save blocks are blanked (a "
       "played cartridge, its code intact)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verdict);
    listWith("Test Game", *c.listed);
    log.clear();
    fe.answerFile(path("game.ngp"));
    EXPECT_EQ(identifyRomFile(fe, options_), c.good);
    EXPECT_EQ(rawLines(), headerLines() + sumLines("game.ngp", played) + Lines{c.verdict});
  }
  // Never read whole into memory.
  writeFile(path("big.ngp"), Bytes(MAX_IMAGE_BYTES + 1));
  log.clear();
  fe.answerFile(path("big.ngp"));
  EXPECT_FALSE(identifyRomFile(fe, options_));
  EXPECT_EQ(rawLines(), Lines{"'big.ngp' is larger than any cartridge image; not examined."});
  log.clear();
  fe.answerFile(path("missing.ngp"));
  EXPECT_FALSE(identifyRomFile(fe, options_));
  EXPECT_EQ(rawLines(),
            (Lines{"Failed to read 'missing.ngp'", "Reason: No such file or directory."}));
  options_.dumpLists.clear();
  log.clear();
  fe.answerFile(path("game.ngp"));
  EXPECT_FALSE(identifyRomFile(fe, options_));
  EXPECT_EQ(rawLines().back(), "Known dumps: no list to compare with.");
  log.clear();
  fe.answerFile("");
  EXPECT_FALSE(identifyRomFile(fe, options_));
  EXPECT_EQ(rawLines(), Lines{"No file selected."});
}

}  // namespace
