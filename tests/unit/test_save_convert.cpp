// Save Convert between our save-game file and the emulators' layouts: round
// trips on the official cartridges' saves, files made by models of the
// emulators, every refusal; Identify's and Write Savegame's view of them.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ops/file_report.h"
#include "ops/save_convert.h"
#include "ops/savegame_backup.h"
#include "ops/savegame_restore.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"
#include "support/scripted_frontend.h"
#include "unit/emulator_save_models.h"
#include "unit/savegame_fixture.h"

namespace {

using emumodel::Block;
using savetest::Bytes;
using Lines = std::vector<std::string>;

// Puts a newline after each captured line, so the whole log can be searched as one string or
// attached to a failed assertion.
std::string joined(const LogCapture& log) {
  std::string text;
  for (const std::string& line : log.lines()) text += line + "\n";
  return text;
}

// Runs Save Convert on files of a scratch folder.
struct Converter {
  // A fresh folder for each Converter, so a file left by one case cannot be taken for the output
  // of the next.
  ScratchDir dir;
  // convert() does not clear this capture. The tests that compare the complete log therefore run a
  // single conversion per Converter.
  LogCapture log;

  Outcome convert(const std::string& in, const std::string& out, const std::string& to,
                  const std::string& rom = "") {
    ScriptedFrontend fe;
    // The answers are queued in the order the conversion asks for them: the file to read first,
    // then the file to write. Swapping the two would exchange input and output.
    fe.answerFile(dir.path(in));
    fe.answerFile(dir.path(out));
    OperationOptions options;
    options.saveFormat = to;
    // An empty rom means no base ROM, so the option keeps its default. Setting it regardless would
    // pass the scratch folder itself as the ROM, since path("") names the folder.
    if (!rom.empty()) options.baseRom = dir.path(rom);
    return convertSaveGame(fe, options);
  }
  std::string path(const std::string& name) { return dir.path(name); }
  void write(const std::string& name, const Bytes& bytes) { writeFile(dir.path(name), bytes); }
  Bytes read(const std::string& name) { return readFile(dir.path(name)); }
};

// The cartridge's bytes with every block of the save blanked: the game as it
// was before it was played.
Bytes unplayed(Bytes image, const std::vector<Block>& save) {
  // The image is taken by value, so the caller's copy keeps its save. cartOffset() turns a block's
  // NGPC address into its place in the image, for example 0x3F8000 into 0x1F8000. Nothing here
  // checks bounds: each block must lie wholly inside the image.
  for (const Block& b : save)
    std::fill_n(image.begin() + static_cast<long>(emumodel::cartOffset(b.addr)), b.data.size(),
                0xFF);
  return image;
}

// The save's blocks as they lie in a memory image.
bool imageHolds(const Bytes& image, const std::vector<Block>& save) {
  // Only the bytes of the blocks are compared; the rest of the image may hold anything. As in
  // unplayed(), the image must reach the end of each block, because std::equal takes its length
  // from the block alone.
  for (const Block& b : save) {
    const std::size_t at = emumodel::cartOffset(b.addr);
    if (!std::equal(b.data.begin(), b.data.end(), image.begin() + static_cast<long>(at)))
      return false;
  }
  return true;
}

// The parameter is the name of a cartridge preset, handed to insertPreset(). The fixture supplies
// the cartridge and its own frontend for the backup, while the conversions run through a separate
// Converter.
class SaveConvertPresets : public CartFixture, public ::testing::WithParamInterface<const char*> {};

// Every emulator gets the backup of the official cartridges in a file it
// reads as the save, and converting that file back gives the backup again,
// byte for byte.
TEST_P(SaveConvertPresets, EachEmulatorsFileHoldsTheSaveAndConvertsBack) {
  // The backup comes first because its blocks decide what is blanked in the dump. That dump then
  // serves as the base ROM: with the save still in it, the save would not differ from the ROM, and
  // the layouts that are compared with the ROM would have nothing to find.
  insertPreset(GetParam());
  fe.answerFile(path("backup.ngf"));
  ASSERT_EQ(backupSaveGame(fe), Outcome::Done);
  const Bytes ours = readFile(path("backup.ngf"));
  std::vector<Block> save;
  ASSERT_TRUE(savetest::parseSaveFile(ours, &save));
  const Bytes rom = unplayed(dump(), save);
  Converter c;
  c.write("backup.ngf", ours);
  c.write("game.ngp", rom);

  ASSERT_EQ(c.convert("backup.ngf", "race.ngf", "race"), Outcome::Done) << joined(c.log);
  std::vector<Block> race;
  ASSERT_TRUE(emumodel::parseRace(c.read("race.ngf"), &race));
  EXPECT_EQ(race.size(), save.size());
  // The size check above does not stop the test, so the loop is bounded by both lists. With a
  // block too few or too many it still compares the common ones without indexing past an end.
  for (std::size_t k = 0; k < race.size() && k < save.size(); ++k) {
    EXPECT_EQ(race[k].addr, save[k].addr);
    EXPECT_TRUE(race[k].data == save[k].data) << k;
  }

  ASSERT_EQ(c.convert("backup.ngf", "game.flash", "neopop", "game.ngp"), Outcome::Done)
      << joined(c.log);
  std::vector<Block> runs;
  ASSERT_TRUE(emumodel::parseNeopop(c.read("game.flash"), &runs));
  EXPECT_TRUE(emumodel::neopopKeeps(runs));
  // The runs need not match the save block for block, since bytes equal to the ROM may be left
  // out. What counts is the memory after the model has loaded the runs over the ROM.
  EXPECT_TRUE(imageHolds(emumodel::neopopLoad(rom, runs), save));

  ASSERT_EQ(c.convert("backup.ngf", "game.sav", "raw", "game.ngp"), Outcome::Done) << joined(c.log);
  EXPECT_TRUE(c.read("game.sav") == emumodel::aresImage(rom, save));

  // RACE's file is converted back without a ROM; the other two need the one they were made
  // against. All three rounds write back.ngf, so from the second on the conversion also has to
  // replace an existing output.
  const struct {
    const char* file;
    const char* rom;
  } kBack[] = {{"race.ngf", ""}, {"game.flash", "game.ngp"}, {"game.sav", "game.ngp"}};
  for (const auto& back : kBack) {
    ASSERT_EQ(c.convert(back.file, "back.ngf", "vanterra", back.rom), Outcome::Done) << back.file;
    EXPECT_TRUE(c.read("back.ngf") == ours) << back.file;
  }
}

INSTANTIATE_TEST_SUITE_P(Official, SaveConvertPresets,
                         ::testing::Values("official-4m", "official-8m", "official-16m",
                                           "official-2x16m"));

// Files as the emulators write them, made by the models, read into ours.
TEST(SaveConvert, EmulatorsFilesBecomeWholeFlashBlocks) {
  const Bytes rom = emumodel::baseRom(0x200000);
  // The sizes are those of whole flash blocks at the addresses used below: 0x2000 bytes for block
  // 32 at 0x3F8000, 0x10000 bytes for block 5 at 0x250000.
  const Bytes block32 = savetest::pattern(0x2000, 0x31), block5 = savetest::pattern(0x10000, 5);
  // NeoPop: the runs over the ROM, widened to the flash blocks that hold them.
  const std::vector<Block> runs = {{0x3F8100, savetest::pattern(0x100, 9)},
                                   {0x3F8400, savetest::pattern(0x200, 3)},
                                   {0x3FA000, savetest::pattern(0x300, 4)}};
  // The first two runs, at 0x3F8100 and 0x3F8400, both lie in the 8-KiB block at 0x3F8000, and the
  // third starts the block at 0x3FA000. Three runs thus become two blocks, and the bytes between
  // the runs come from the ROM.
  const Bytes loaded = emumodel::neopopLoad(rom, runs);
  // Takes offsets into the image, not NGPC addresses: the block at 0x3F8000 is cut out at
  // 0x1F8000.
  const auto fromImage = [](const Bytes& image, std::size_t at, std::size_t len) {
    return Bytes(image.begin() + static_cast<long>(at),
                 image.begin() + static_cast<long>(at + len));
  };
  // Only block 5 is changed from the ROM. Blocks 32 and 33 keep the ROM's bytes and are still
  // expected in the result.
  Bytes aresImage = emumodel::aresImage(rom, {{0x250000, block5}});
  const struct {
    const char* name;
    Bytes file;
    bool withRom;
    std::vector<Block> expected;
  } kCases[] = {
      {"race",
       emumodel::raceFile({{0x3F8000, block32}, {0x250000, block5}}),
       false,
       {{0x3F8000, block32}, {0x250000, block5}}},
      {"neopop",
       emumodel::neopopFile(runs),
       true,
       {{0x3F8000, fromImage(loaded, 0x1F8000, 0x2000)},
        {0x3FA000, fromImage(loaded, 0x1FA000, 0x2000)}}},
      // ares: the block that differs, and the game's save blocks (32, 33).
      {"raw",
       aresImage,
       true,
       {{0x250000, block5},
        {0x3F8000, fromImage(rom, 0x1F8000, 0x2000)},
        {0x3FA000, fromImage(rom, 0x1FA000, 0x2000)}}},
  };
  for (const auto& k : kCases) {
    Converter c;
    c.write("in", k.file);
    c.write("game.ngp", rom);
    ASSERT_EQ(c.convert("in", "out.ngf", "vanterra", k.withRom ? "game.ngp" : ""), Outcome::Done)
        << k.name << joined(c.log);
    // The files are compared byte for byte, so the order of the blocks counts as well. The RACE
    // case lists 0x3F8000 before 0x250000 and expects that order to be kept.
    EXPECT_TRUE(c.read("out.ngf") == savetest::saveFile(k.expected)) << k.name;
  }
}

TEST(SaveConvert, SummarySaysWhatWasWrittenAndWhereTheEmulatorLooks) {
  Converter c;
  c.write("mine.ngf", savetest::saveFile({{0x3F8000, savetest::pattern(0x2000, 1)}}));
  c.write("Puzzle.ngc", emumodel::baseRom(0x200000));
  ASSERT_EQ(c.convert("mine.ngf", "Puzzle.sav", "raw", "Puzzle.ngc"), Outcome::Done);
  // The complete log is compared, so an additional line fails the test too. The count on writing
  // is that of the save read, one block, although an ares image taken by itself is listed with
  // both blocks 32 and 33.
  EXPECT_EQ(c.log.lines(),
            (Lines{"Read 'mine.ngf' as our save-game file: 1 block, 0x2000 bytes of save data.",
                   "Wrote 'Puzzle.sav' as ares's cartridge image: 1 block, 0x2000 bytes of save "
                   "data.",
                   "ares looks for Puzzle.sav beside the ROM or in its save folder."}));
}

// The NeoPop family keeps a merged run's length in 16 bits: a save of 64 KiB
// or more in a row goes out in pieces apart by a byte the ROM holds anyway.
TEST(SaveConvert, NeopopRunsStayUnder64KiB) {
  Bytes rom = emumodel::baseRom(0x200000);
  Bytes big = savetest::pattern(0x20000, 1);  // blocks 4 and 5, touching
  // Address 0x240000 is offset 0x40000 in the ROM. Making the ROM equal to the save at these two
  // bytes allows cuts there, leaving pieces of 0x8000, 0xFFFE and 0x8000 bytes. The middle one is
  // just short of 0x10000, which no longer fits in 16 bits.
  for (std::size_t at : {0x8000u, 0x17FFFu}) rom[0x40000 + at] = big[at];
  Converter c;
  c.write("big.ngf", savetest::saveFile({{0x240000, Bytes(big.begin(), big.begin() + 0x10000)},
                                         {0x250000, Bytes(big.begin() + 0x10000, big.end())}}));
  c.write("game.ngp", rom);
  ASSERT_EQ(c.convert("big.ngf", "big.flash", "neopop", "game.ngp"), Outcome::Done)
      << joined(c.log);
  std::vector<Block> runs;
  ASSERT_TRUE(emumodel::parseNeopop(c.read("big.flash"), &runs));
  EXPECT_TRUE(emumodel::neopopKeeps(runs));
  EXPECT_EQ(runs.size(), 3u);
  // The two bytes left out at the cuts must come back from the ROM, so the full 0x20000 bytes are
  // checked as one block.
  EXPECT_TRUE(imageHolds(emumodel::neopopLoad(rom, runs), {{0x240000, big}}));
}

// A refusal writes nothing: OUT does not appear, and an older one stays. A
// file that cannot be read or written is named on one line, the reason on
// the next ('@' stands for the scratch folder).
TEST(SaveConvert, RefusalsSayWhyAndWriteNothing) {
  const Bytes rom = emumodel::baseRom(0x200000);
  // This block sits at image offset 0x1F8000, so it fits the 0x200000-byte ROM and lies past the
  // end of the 0x100000-byte one in the "short ROM" case.
  const Bytes save8k = savetest::saveFile({{0x3F8000, savetest::pattern(0x2000, 1)}});
  std::vector<Block> many;
  // Blocks 0 to 30 run from 0x200000 to 0x3E0000; from k = 31 the base shifts so that the address
  // starts again at 0x800000 and ends at 0x840000. All 36 are whole 64-KiB flash blocks, so the
  // count is the reason for refusal and not a partial block.
  for (unsigned int k = 0; k < 36; ++k)
    many.push_back({(k < 31 ? 0x200000u : 0x800000u - 31 * 0x10000) + k * 0x10000,
                    savetest::pattern(0x10000, static_cast<unsigned char>(k))});
  Bytes unlicensed = rom;
  // The licence string opens the header, so changing one byte breaks it while the size and all
  // other bytes stay those of a usable ROM.
  unlicensed[0] = 'X';
  const struct {
    const char* name;
    Bytes in;
    Bytes rom;
    const char* to;
    std::string line;
    // When null, only the last line of the log is compared, with `line`. When set, the last two
    // lines are compared.
    const char* reason = nullptr;  // the last line, after `line`
    // The case's bytes are written as "in" whatever this says, so another name here stands for a
    // file that does not exist.
    const char* input = "in";      // the file read: "in" is written with `in`
    const char* out = "out";
  } kCases[] = {
      {"no layout",
       Bytes(1000, 0x53),
       {},
       "vanterra",
       "'in' is in no save layout known here (our save-game file: no 16-byte header with version "
       "0x0053 and the file's length; RACE's save: no 8-byte header with version 0x0053 and the "
       "file's length; NeoPop's and mednafen's save: no 8-byte header with version 0x0053 and the "
       "file's length; ares's cartridge image: not the size of a cartridge image)."},
      // One 8-KiB flash block alone: RACE's block or NeoPop's run alike.
      {"both", emumodel::raceFile({{0x3FA000, savetest::pattern(0x2000, 2)}}), rom, "vanterra",
       "'in' fits both RACE's save and NeoPop's and mednafen's save: it cannot be told which it "
       "is, so it is not read."},
      {"no ROM",
       save8k,
       {},
       "neopop",
       "Converting into NeoPop's and mednafen's save needs the game's ROM: give it with --rom "
       "BASE."},
      {"no licence", save8k, unlicensed, "raw",
       "'game.ngp' has no ROM header with a licence string: it is no base ROM."},
      {"short ROM", save8k, emumodel::baseRom(0x100000), "neopop",
       "NeoPop: the save at NGPCaddr=0x003F8000 ends past the end of the base ROM (0x100000 "
       "bytes): it does not belong to that ROM."},
      {"image of another size", emumodel::aresImage(emumodel::baseRom(0x100000), {}), rom,
       "vanterra",
       "ares: the image holds 0x100000 bytes, the base ROM padded 0x200000: it is not that ROM's "
       "save."},
      {"part of a flash block",
       savetest::saveFile({{0x3F8100, savetest::pattern(0x100, 1)}}),
       {},
       "race",
       "RACE keeps whole flash blocks: the block at NGPCaddr=0x003F8100 (0x100 bytes) is not "
       "one."},
      {"36 blocks",
       savetest::saveFile(many),
       {},
       "race",
       "RACE reads at most 35 blocks; this save has 36."},
      {"64 KiB without a cut", savetest::saveFile({{0x240000, savetest::pattern(0x10000, 1)}}), rom,
       "neopop",
       "NeoPop: the save from NGPCaddr=0x00240000 holds 64 KiB without a byte equal to the base "
       "ROM to cut it at; the emulator would lose it."},
      {"unknown layout",
       save8k,
       {},
       "snes",
       "No save layout is called 'snes': vanterra, race, neopop or raw."},
      {"missing input",
       save8k,
       {},
       "race",
       "Couldn't read '@absent'",
       "Reason: No such file or directory.",
       "absent"},
      {"input larger than any save",
       Bytes(8 << 20, 0),
       {},
       "race",
       "Couldn't read '@in'",
       "Reason: larger than any save file or cartridge."},
      {"output in a missing folder", save8k, rom, "raw", "Couldn't write '@none/out'",
       "Reason: No such file or directory.", "in", "none/out"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    Converter c;
    c.write("in", k.in);
    if (!k.rom.empty()) c.write("game.ngp", k.rom);
    EXPECT_EQ(c.convert(k.input, k.out, k.to, k.rom.empty() ? "" : "game.ngp"), Outcome::Failed);
    const Lines lines = c.log.lines();
    if (k.reason) {
      std::string named = k.line;
      // A case with a reason must have an '@' in its line: without one, find() gives npos and
      // replace() throws. path("") supplies the folder with its separator.
      named.replace(named.find('@'), 1, c.path(""));
      // Taking at most as many lines as there are keeps the iterator inside the list. A log of one
      // line or none then fails the comparison instead of being read before its start.
      EXPECT_EQ(Lines(lines.end() - std::min<std::size_t>(lines.size(), 2), lines.end()),
                (Lines{named, k.reason}));
    } else {
      // back() on an empty list is undefined, so this has to stop the test rather than just record
      // a failure.
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), k.line);
    }
    EXPECT_FALSE(fileExists(c.path(k.out)));
  }
}

TEST(SaveConvert, NeverWritesOverTheFileItReads) {
  Converter c;
  const Bytes save = savetest::saveFile({{0x3F8000, savetest::pattern(0x2000, 1)}});
  c.write("save.ngf", save);
  // The target is RACE's layout, whose file differs from ours. Had the conversion written over its
  // input, the comparison of the bytes at the end would show it.
  EXPECT_EQ(c.convert("save.ngf", "save.ngf", "race"), Outcome::Failed);
  EXPECT_EQ(c.log.lines(), Lines{"'" + c.path("save.ngf") +
                                 "' is a file the conversion reads: it is not written "
                                 "over."});
  EXPECT_TRUE(c.read("save.ngf") == save);
}

// Identify lists a save file's blocks whatever its layout; an image is an
// ares save only by its name, or it is judged as the ROM image it also is.
TEST(SaveIdentify, ListsTheBlocksOfEveryLayout) {
  // Identify gets no base ROM, so each file must be recognisable by itself. The RACE file has two
  // blocks because a single 8-KiB one would fit NeoPop's layout as well; the NeoPop run of 0x300
  // bytes is no whole flash block, which rules out RACE's.
  const Bytes rom = emumodel::baseRom(0x200000);
  const struct {
    const char* name;
    Bytes file;
    Lines lines;
  } kCases[] = {
      {"ours.ngf",
       savetest::saveFile({{0x3F8000, savetest::pattern(0x2000, 1)}}),
       {"'ours.ngf' is our save-game file: 1 block, 0x2000 bytes of save data.",
        "Block 1: NGPCaddr=0x003F8000, chip 0, flash block 32, 0x2000 bytes"}},
      {"race.ngf",
       emumodel::raceFile(
           {{0x3F8000, savetest::pattern(0x2000, 1)}, {0x3FA000, savetest::pattern(0x2000, 2)}}),
       {"'race.ngf' is RACE's save: 2 blocks, 0x4000 bytes of save data.",
        "Block 1: NGPCaddr=0x003F8000, chip 0, flash block 32, 0x2000 bytes",
        "Block 2: NGPCaddr=0x003FA000, chip 0, flash block 33, 0x2000 bytes"}},
      {"game.flash",
       emumodel::neopopFile({{0x800100, savetest::pattern(0x300, 1)}}),
       {"'game.flash' is NeoPop's and mednafen's save: 1 block, 0x300 bytes of save data.",
        "Block 1: NGPCaddr=0x00800100, chip 1, flash block 0, 0x300 bytes"}},
      {"game.sav",
       emumodel::aresImage(rom, {}),
       {"'game.sav' is ares's cartridge image: 2 blocks, 0x4000 bytes of save data.",
        "Block 1: NGPCaddr=0x003F8000, chip 0, flash block 32, 0x2000 bytes",
        "Block 2: NGPCaddr=0x003FA000, chip 0, flash block 33, 0x2000 bytes"}},
  };
  for (const auto& k : kCases) {
    ScratchDir dir;
    LogCapture log;
    writeFile(dir.path(k.name), k.file);
    ScriptedFrontend fe;
    // The name given matters as much as the bytes: the image in the last case is taken for an ares
    // save because it is called game.sav.
    fe.answerFile(dir.path(k.name));
    EXPECT_EQ(identifyFile(fe), Outcome::Done) << k.name;
    EXPECT_EQ(log.lines(), k.lines) << k.name;
  }
}

TEST(SaveIdentify, AnImageNotNamedAsAresSaveIsJudgedAsARom) {
  ScratchDir dir;
  LogCapture log;
  // The same bytes as the game.sav case above, under a ROM's name.
  writeFile(dir.path("game.ngp"), emumodel::baseRom(0x200000));
  ScriptedFrontend fe;
  fe.answerFile(dir.path("game.ngp"));
  identifyFile(fe);
  ASSERT_FALSE(log.lines().empty());
  // rfind() with position 0 matches only at the start of the line, so npos means the first line
  // does not open the way a save report does.
  EXPECT_EQ(log.lines()[0].rfind("'game.ngp' is", 0), std::string::npos);
  EXPECT_NE(joined(log).find("Known dumps"), std::string::npos);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SaveRestoreOfEmulatorFile : public CartFixture {};

// Refused from the file alone: not one request reaches the linker.
TEST_F(SaveRestoreOfEmulatorFile, IsRefusedBeforeAnyCartridgeCommand) {
  const struct {
    const char* name;
    Bytes file;
    const char* says;
  } kCases[] = {
      {"race.ngf",
       emumodel::raceFile(
           {{0x3F8000, savetest::pattern(0x2000, 1)}, {0x3FA000, savetest::pattern(0x2000, 2)}}),
       "RACE's save, not a save-game of ours: convert it with vanterra-cli save-convert "
       "'PATH' OUT.ngf --to vanterra"},
      {"neopop.ngf", emumodel::neopopFile({{0x3F8100, savetest::pattern(0x100, 1)}}),
       "NeoPop's and mednafen's save, not a save-game of ours: convert it with vanterra-cli "
       "save-convert 'PATH' OUT.ngf --to vanterra --rom BASE"},
  };
  // A cartridge is in place, so the refusal cannot be put down to a missing one.
  insertPreset("official-16m");
  for (const auto& k : kCases) {
    const std::string file = offerFile(k.name, k.file);
    // Log and recorder belong to the fixture and are shared by the cases. Clearing them right
    // before the restore leaves just what the restore itself logs and sends.
    log.clear();
    recorder.clear();
    EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed) << k.name;
    std::string says = k.says;
    // The message opens with the bare file name, but the command it suggests needs the full path,
    // which is known only once the file has been offered.
    says.replace(says.find("PATH"), 4, file);
    EXPECT_EQ(log.lines(), Lines{std::string("restoreSaveGameToCart: '") + k.name + "' is " + says})
        << k.name;
    EXPECT_TRUE(recorder.all().empty()) << k.name;
  }
}

}  // namespace
