// Write Savegame against emulated cartridges: what reaches the flash, in
// which order, and that every refusal leaves the cartridge untouched.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cart/cart_state.h"
#include "cart/detect.h"
#include "cart/settings.h"
#include "link/packets.h"
#include "ops/savegame_backup.h"
#include "ops/savegame_restore.h"
#include "support/test_system.h"
#include "unit/savegame_fixture.h"

namespace {

using savetest::Block;
using savetest::Bytes;
using savetest::concat;
using Lines = std::vector<std::string>;

// Logged ahead of the safety copy line for the official cartridges, so most expected logs here
// start with it.
const Lines kTurboOff = {"", "Turbo Mode OFF for non-Solvane cartridge!", ""};
// The closing line when an erase or a write went wrong. Failures before the erase end in "nothing
// on the cartridge was changed" instead.
const std::string kFailed =
    "Writing a save-game failed: the save data on the cartridge are incomplete.";

// `bytes` is the hex text as it stands in the log, such as "0x4000", not a number.
std::string readingBack(const std::string& bytes) {
  return "Reading back " + bytes + " bytes to compare with the file.";
}

// The closing lines of a restore that wrote `bytes` (in hex), on the
// fixture's clock, which stands still.
Lines wroteLines(const std::string& bytes) {
  // Base 16 lets stoul accept the "0x" prefix, so "0x4000" gives the "16384" of the summary line.
  const std::string decimal = std::to_string(std::stoul(bytes, nullptr, 16));
  // With a clock that stands still no time passes, so the duration is zero and the log shows "--"
  // where a rate would stand.
  return {"Wrote " + bytes + " bytes in 0 seconds.",
          "Save-game write: " + decimal + " bytes in 0:00 (--)."};
}

// A restore that wrote bytes reads them back before it says it is done.
Lines doneLines(const std::string& bytes) {
  Lines lines = {"Writing a save-game"};
  // A restore without blocks has nothing to compare and skips this line, but still logs the
  // closing ones.
  if (bytes != "0x0") lines.push_back(readingBack(bytes));
  return with(with(lines, {"Writing a save-game done."}), wroteLines(bytes));
}

// The dump with each block's data put where it belongs: a dump holds chip 1
// right after chip 0, whatever chip 0's size.
Bytes applied(Bytes dump, const std::vector<Block>& blocks, std::size_t chip0Size = 0x200000) {
  for (const Block& b : blocks) {
    // Chip 1's offset is added to chip 0's real size. 0x8FC000 lands at 0x1FC000 behind a 1 MiB
    // chip 0, but at 0x2FC000 behind the default 2 MiB one.
    const std::size_t at = b.addr >= 0x800000 ? b.addr - 0x800000 + chip0Size : b.addr - 0x200000;
    std::copy(b.data.begin(), b.data.end(), dump.begin() + static_cast<long>(at));
  }
  return dump;
}

// Names the first differing byte instead of printing megabytes.
::testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected) {
  // The sizes come first because the loop below indexes both vectors by the first one's size.
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure()
           << "size " << actual.size() << " instead of " << expected.size();
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    std::ostringstream why;
    // Without the int casts the stream would print the bytes as characters. The hex setting stays
    // on for the values that follow.
    why << std::hex << "first difference at 0x" << i << ": 0x" << int(actual[i]) << " instead of 0x"
        << int(expected[i]);
    return ::testing::AssertionFailure() << why.str();
  }
  return ::testing::AssertionSuccess();
}

// A cartridge of two chips of the given sizes, neither with a block protected.
std::unique_ptr<sim::Cartridge> bareChips(int chip0Mbit, int chip1Mbit) {
  // The chips keep the default configuration apart from their size, and no game title is put on
  // them. That is why a restore names its safety copy "____________" for such a cartridge.
  auto c = std::make_unique<sim::Cartridge>();
  const int sizes[2] = {chip0Mbit, chip1Mbit};
  for (int pos = 0; pos < 2; ++pos) {
    sim::FlashConfig config;
    config.sizeMbit = sizes[pos];
    c->setChip(pos, std::make_unique<sim::FlashChip>(config));
  }
  return c;
}

// copyPath, copyLine and opening look at the folder as it is when they are called. Build the
// expected log before the restore: afterwards the new copy is counted too, and the name comes out
// one too high.
class SaveGameRestore : public CartFixture {
 protected:
  // The safety copy the next restore makes. The test's wall clock stands
  // still, so copies made earlier in the test count on the name.
  std::string copyPath(const std::string& romPart = "VANTERRA_DEM") const {
    std::size_t earlier = 0;
    std::error_code ignored;
    // Before the first copy the folder does not exist. The constructor taking an error code then
    // gives the end iterator instead of throwing, so the count stays 0.
    for (auto it = std::filesystem::directory_iterator(copiesDir(), ignored);
         it != std::filesystem::directory_iterator(); ++it)
      ++earlier;
    // The first copy has no number. With one file in the folder the next name ends in "-2", with
    // two files in "-3".
    const std::string counter = earlier ? "-" + std::to_string(earlier + 1) : "";
    return inCopies(romPart + "-20270115-080000" + counter + ".ngf");
  }
  // The default title is the one the preset cartridges give. Cartridges from bareChips need their
  // underscores passed in.
  std::string copyLine(const std::string& romPart = "VANTERRA_DEM") const {
    return "Safety copy of the save data before erasing: '" + copyPath(romPart) + "'";
  }
  // What a restore that erases logs before "Writing a save-game".
  Lines opening(const Lines& notice = kTurboOff) const { return with(notice, {copyLine()}); }

  // Restores `blocks` as a file and checks the cartridge holds them after.
  void restoreAndCheck(const std::vector<Block>& blocks, const Lines& lines) {
    // Taken before the restore, so the comparison at the end also covers the bytes the file does
    // not mention.
    const Bytes before = dump();
    offerFile("in.ngf", savetest::saveFile(blocks));
    EXPECT_EQ(restoreSaveGame(fe), Outcome::Done);
    EXPECT_EQ(log.lines(), lines);
    // Chip 0's actual size goes in because a dump of two 8 Mbit chips has chip 1 at 0x100000, not
    // at 0x200000.
    EXPECT_TRUE(sameBytes(dump(), applied(before, blocks, cart().chip(0)->sizeBytes())));
  }
};

TEST_F(SaveGameRestore, TwoBootBlocksAreEachErasedThenWritten) {
  insertPreset("official-16m");
  restoreAndCheck(
      {{0x3F8000, savetest::pattern(0x2000, 1)}, {0x3FA000, savetest::pattern(0x2000, 2)}},
      with(opening(), doneLines("0x4000")));
  // The last number is the count of write requests sent before that erase. 0x2000 bytes take 256
  // requests of 32 bytes, so the second block is erased only once the first is fully written.
  EXPECT_EQ(erases(), (std::vector<Erase>{{0, 0x1F8000, 0}, {0, 0x1FA000, 256}}));
  const std::vector<Request> sent = requests();
  // Asserted because the loop reads up to index 511.
  ASSERT_EQ(sent.size(), 512u);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(sent[i].offset, 0x1F8000 + 32 * i);
    EXPECT_EQ(sent[256 + i].offset, 0x1FA000 + 32 * i);
  }
  EXPECT_EQ(cart().chip(0)->erasesOfBlock(32), 1);
  EXPECT_EQ(cart().chip(0)->erasesOfBlock(33), 1);
  // Two erases on the whole chip, so blocks 32 and 33 are the only ones touched.
  EXPECT_EQ(cart().chip(0)->counters().blockErases, 2);
  EXPECT_EQ(fe.progressTitles(), (Lines{"Writing a save-game", "Reading back"}));
  // The read-back's bar runs one request behind, over both blocks.
  EXPECT_EQ(fe.fractions(), (std::vector<float>{0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.5f}));
  EXPECT_FALSE(fe.progressOpenNow());
  // Each block is read back once it and every other block were written.
  const std::vector<Request> reads = recorder.only(OP_READ64XN);
  // Guards the subtraction below: with fewer than two reads, the unsigned size() - 2 would wrap
  // round.
  ASSERT_GE(reads.size(), 2u);
  // The last two reads are the read-back. Earlier ones, such as those that save the blocks before
  // the erase, come in front of them.
  for (std::size_t i = 0; i < 2; ++i) {
    const Request& r = reads[reads.size() - 2 + i];
    EXPECT_EQ(r.offset, 0x1F8000 + 0x2000 * i);
    // 128 units of 64 bytes are 0x2000, so one request reads a whole boot block.
    EXPECT_EQ(r.count, 128u);
  }
  // The last thing sent to the cartridge is a read, so nothing is written after the check.
  EXPECT_EQ(recorder.all().back().opcode, OP_READ64XN);
  ASSERT_EQ(fe.fileQuestions().size(), 1u);
  EXPECT_EQ(fe.fileQuestions()[0].title, "Select save-game file");
  EXPECT_EQ(fe.fileQuestions()[0].pattern, "*.{ngf}");
  EXPECT_EQ(fe.fileQuestions()[0].mode, Frontend::FileMode::Existing);
  // The backup proposes a name for its new file. A restore asks for an existing one and has none
  // to propose.
  EXPECT_FALSE(fe.fileQuestions()[0].presetGiven);
}

TEST_F(SaveGameRestore, BlocksSharingAFlashBlockEraseItOnce) {
  insertPreset("official-16m");
  restoreAndCheck(
      {{0x3F8000, savetest::pattern(0x1000, 1)}, {0x3F9000, savetest::pattern(0x1000, 2)}},
      with(opening(), doneLines("0x2000")));
  // Both pieces lie in the 8 KiB block at 0x1F8000. A second erase for the piece at 0x1F9000 would
  // wipe the first piece, which has just been written.
  EXPECT_EQ(erases(), (std::vector<Erase>{{0, 0x1F8000, 0}}));
  EXPECT_EQ(cart().chip(0)->erasesOfBlock(32), 1);
}

// Two 8 Mbit chips: the top 16 KiB block of each has its own erase flag.
TEST_F(SaveGameRestore, TopBlocksOfBothEightMbitChipsAreErasedOnceEach) {
  // 0x2FC000 and 0x8FC000 are offset 0xFC000 on chip 0 and on chip 1: the same block number, 18,
  // on both. An erase flag kept by block number alone would skip chip 1.
  ASSERT_TRUE(insert(bareChips(8, 8)));
  restoreAndCheck({{0x2FC000, savetest::pattern(0x2000, 1)},
                   {0x2FE000, savetest::pattern(0x2000, 2)},
                   {0x8FC000, savetest::pattern(0x2000, 3)},
                   {0x8FE000, savetest::pattern(0x2000, 4)}},
                  with(with(kTurboOff, {copyLine("____________")}), doneLines("0x8000")));
  // Chip 0's two pieces make 0x4000 bytes, or 512 requests, and all of them go out before chip 1
  // is erased.
  EXPECT_EQ(erases(), (std::vector<Erase>{{0, 0xFC000, 0}, {1, 0xFC000, 512}}));
  EXPECT_EQ(cart().chip(0)->erasesOfBlock(18), 1);
  EXPECT_EQ(cart().chip(1)->erasesOfBlock(18), 1);
}

TEST_F(SaveGameRestore, NoBlocksOpensAndClosesTheProgressWindow) {
  insertPreset("official-16m");
  // The expected log has no safety copy line: without blocks nothing is erased, so there is
  // nothing to save first.
  restoreAndCheck({}, with(kTurboOff, doneLines("0x0")));
  // Nothing written, nothing to read back.
  EXPECT_EQ(fe.progressTitles(), Lines{"Writing a save-game"});
  EXPECT_FALSE(fe.progressOpenNow());
  EXPECT_TRUE(erases().empty());
}

// `notice` is what the log must say about turbo mode, and `flag` is what each write request must
// carry.
struct TurboCase {
  unsigned char setting;
  const char* preset;
  int chip0FurtherCode;  // -1: as the preset has it
  Lines notice;
  unsigned char flag;
};

TEST_F(SaveGameRestore, EveryRequestCarriesTheTurboDecision) {
  // Under the automatic setting the cartridge decides. Forced on, the flag is set and verification
  // is recommended; switched off, the flag is clear and no notice is logged.
  const TurboCase cases[] = {
      {TURBO_AUTO, "official-2x16m", -1, kTurboOff, 0},
      {TURBO_AUTO, "flash-2x16m", -1, {"", "Turbo Mode ON for Solvane cartridge!", ""}, 1},
      {TURBO_AUTO, "flash-2x16m-83", -1, {"", "Turbo Mode ON for Solvane cartridge!", ""}, 1},
      {TURBO_ON,
       "flash-2x16m",
       0x81,
       {"", "Turbo Mode forced ON!", "Verification is recommended!", ""},
       1},
      {TURBO_OFF, "flash-2x16m", -1, {}, 0},
  };
  for (const TurboCase& c : cases) {
    SCOPED_TRACE(c.preset);
    insertPreset(c.preset);
    if (c.chip0FurtherCode >= 0)
      cart().chip(0)->setFurtherCode(static_cast<unsigned char>(c.chip0FurtherCode));
    // A global setting that outlasts the round, so each case sets its own value before it
    // restores.
    G_unlockBypassMode = c.setting;
    restoreAndCheck(
        {{0x3F8000, savetest::pattern(0x2000, 1)}, {0x9F0000, savetest::pattern(0x8000, 2)}},
        with(opening(c.notice), doneLines("0xA000")));
    // 0x2000 + 0x8000 bytes are 0xA000, or 1280 requests of 32 bytes, spread over both chips.
    ASSERT_EQ(requests().size(), 1280u);
    for (const Request& r : requests()) EXPECT_EQ(r.turbo, c.flag);
  }
}

TEST_F(SaveGameRestore, TheLastRequestOfAnUnevenBlockIsPaddedWithErasedBytes) {
  // Runs once with the uneven block last and once with a block behind it, because the padding must
  // not depend on where the data in the file end.
  for (bool last : {true, false}) {
    SCOPED_TRACE(last ? "last block" : "followed by a block");
    insertPreset("official-16m");
    std::vector<Block> blocks = {{0x3F8000, savetest::pattern(0x30, 1)}};
    if (!last) blocks.push_back({0x3FA000, savetest::pattern(0x20, 2)});
    // This is the amount the file holds: 0x30, or 0x30 + 0x20 = 0x50. It is not rounded up to
    // whole requests.
    const std::string bytes = last ? "0x30" : "0x50";
    // The read-back covers the whole flash blocks erased, kept bytes and all.
    const std::string read = last ? "0x2000" : "0x4000";
    restoreAndCheck(blocks, with(with(opening(), {"Writing a save-game", "mod 32 problem..",
                                                  readingBack(read), "Writing a save-game done."}),
                                 wroteLines(bytes)));
    // The block's own second request comes after the kept bytes went back.
    const std::vector<Request> sent = requests();
    const Request* second = nullptr;
    // Has no break on purpose: the last match wins, which is the save's own request and not an
    // earlier one at the same offset.
    for (const Request& r : sent)
      if (r.offset == 0x1F8020) second = &r;
    // Stops the test before the pointer is used. It points into `sent`, which is why that list is
    // kept in a local variable.
    ASSERT_NE(second, nullptr);
    // 0x30 bytes are one full request of 32 and another holding 16, so the first half of the
    // second request is the block's bytes 32 to 47.
    EXPECT_EQ(Bytes(second->data.begin(), second->data.begin() + 16),
              Bytes(blocks[0].data.begin() + 32, blocks[0].data.end()));
    // Programming flash can clear bits but not set them. A 0xFF therefore leaves its cell as it
    // is, and the kept bytes written there before survive.
    EXPECT_EQ(Bytes(second->data.begin() + 16, second->data.end()), Bytes(16, 0xFF));
  }
}

// A restore changes no byte the file does not hold: what its blocks leave of
// the flash blocks they are erased with is read first and written back.
struct KeepCase {
  const char* what;
  const char* preset;
  std::vector<Block> blocks;
};

std::vector<Block> smallBlocks(std::uint64_t from, int n, unsigned char seed) {
  std::vector<Block> blocks;
  // The pieces are 0x40 bytes long and 0x100 apart, leaving gaps of 0xC0 bytes the restore must
  // keep. Twenty of them end 0x1340 bytes after the start, inside one 8 KiB flash block.
  for (int i = 0; i < n; ++i)
    blocks.push_back({from + 0x100u * static_cast<unsigned>(i), savetest::pattern(0x40, seed + i)});
  return blocks;
}

std::vector<Block> joined(std::vector<Block> a, const std::vector<Block>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(SaveGameRestore, ShortBlocksKeepTheRestOfTheirFlashBlocks) {
  // None of these saves fills the flash blocks it touches, so a restore that erased and wrote just
  // the file's bytes would fail each case.
  const std::vector<KeepCase> cases = {
      {"head of a boot block", "official-16m", {{0x3F8000, savetest::pattern(0x30, 1)}}},
      {"middle of a boot block", "official-16m", {{0x3F8110, savetest::pattern(0x100, 2)}}},
      {"two pieces of one flash block",
       "official-16m",
       {{0x3F8000, savetest::pattern(0x100, 3)}, {0x3F9000, savetest::pattern(0x200, 4)}}},
      {"piece of a 64 KiB block of chip 1",
       "official-2x16m",
       {{0x9E0040, savetest::pattern(0x1000, 5)}}},
      // 40 blocks: more than one chip may hold, fine for a cartridge of two.
      {"forty blocks on two chips", "official-2x16m",
       joined(smallBlocks(0x3F8000, 20, 6), smallBlocks(0x9E0000, 20, 7))},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.what);
    insertPreset(c.preset);
    std::ostringstream written;
    std::size_t bytes = 0;
    for (const Block& b : c.blocks) bytes += b.data.size();
    // wroteLines expects the text the way the log prints it. Forty blocks of 0x40 bytes are
    // "0xA00", so the hex digits must be upper case.
    written << "0x" << std::hex << std::uppercase << bytes;
    const Bytes before = dump();
    offerFile("in.ngf", savetest::saveFile(c.blocks));
    EXPECT_EQ(restoreSaveGame(fe), Outcome::Done);
    // The log is searched for single lines rather than compared whole, since the lines in between
    // differ from case to case, such as the one about a length that is no multiple of 32.
    EXPECT_TRUE(log.contains("Writing a save-game done."));
    for (const std::string& line : wroteLines(written.str())) EXPECT_TRUE(log.contains(line));
    EXPECT_TRUE(sameBytes(dump(), applied(before, c.blocks)));
  }
}

// A read before the erase that fails: nothing erased, and the log says the
// cartridge is as it was.
TEST_F(SaveGameRestore, AFailedReadBeforeTheEraseChangesNothing) {
  insertPreset("official-16m");
  const Bytes before = dump();
  // The restore's first read of this kind already fetches the flash block it is about to erase, so
  // failing the first one hits the step before the erase.
  linker().addFault({sim::FaultKind::ShortReply, OP_READ64XN, 0, 1, 10, 0});
  offerFile("in.ngf", savetest::saveFile({{0x3F8000, savetest::pattern(0x40, 1)}}));
  EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
  const Lines all = log.lines();
  ASSERT_GE(all.size(), 2u);
  // Just the last two lines are compared; the link layer may log its own message about the failed
  // read in front of them.
  EXPECT_EQ(Lines(all.end() - 2, all.end()),
            (Lines{"restoreSaveGameToCart: reading chip 0 offset 0x1F8000 before its erase failed",
                   "Writing a save-game failed: nothing on the cartridge was changed."}));
  EXPECT_TRUE(erases().empty());
  EXPECT_TRUE(sameBytes(dump(), before));
}

// `round` is the turn of the event loop at which the user cancels; the other two are what had been
// sent by then.
struct CancelCase {
  long round;
  std::size_t requests, erases;
};

TEST_F(SaveGameRestore, CancelStopsBetweenRequests) {
  // Round 1 comes before the first erase, and one more follows each write request. After 256
  // requests that makes 257, so round 258 is the one before the second block's erase.
  const CancelCase cases[] = {
      {1, 0, 0},      // before the first erase: the cartridge keeps its old save
      {2, 1, 1},      // after the first request
      {258, 256, 1},  // before the second block's erase
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.round);
    insertPreset("official-16m");
    const Bytes before = dump();
    // A new front end starts counting its event rounds from zero again.
    fe = ScriptedFrontend();
    fe.cancelAtEventRound(c.round);
    offerFile("in.ngf", savetest::saveFile({{0x3F8000, savetest::pattern(0x2000, 1)},
                                            {0x3FA000, savetest::pattern(0x2000, 2)}}));
    // The safety copy line is expected in all three cases, even where nothing is erased: the copy
    // is made before the progress window opens. Built ahead of the restore so that the copy's name
    // is right.
    Lines expected = with(opening(), {"Writing a save-game", "Writing a save-game cancelled."});
    EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
    // Once a block was erased the old save is gone and the new one not all there.
    expected.push_back(c.erases > 0 ? "The save data on the cartridge are incomplete."
                                    : "Nothing was erased.");
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(requests().size(), c.requests);
    EXPECT_EQ(erases().size(), c.erases);
    // Later rounds have erased at least one block, so the old contents can be expected after round
    // 1 alone.
    if (c.round == 1) {
      EXPECT_TRUE(sameBytes(dump(), before));
    }
    EXPECT_FALSE(fe.progressOpenNow());
  }
}

struct Refusal {
  const char* what;
  const char* preset;
  Bytes file;
  Lines lines;  // "{path}" stands for the file's path
};

// Even 71 blocks end well inside chip 0's window, the last one at 0x3FC600, so it is the count the
// restore objects to and not an address.
Bytes manyBlocks(int n) {
  std::vector<Block> blocks;
  for (int i = 0; i < n; ++i) blocks.push_back({0x3F8000u + 0x100u * i, savetest::pattern(32, 1)});
  return savetest::saveFile(blocks);
}

class SaveGameRestoreRefuses : public CartFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SaveGameRestoreRefuses, LeavingTheCartridgeUntouched) {
  const Refusal& c = GetParam();
  insertPreset(c.preset);
  const Bytes before = dump();
  // The path is known only once the fixture exists, which is why the table holds a placeholder for
  // it.
  const std::string file = offerFile("in.ngf", c.file);
  EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
  Lines lines = c.lines;
  for (std::string& line : lines) {
    const std::size_t at = line.find("{path}");
    // "{path}" is 6 characters long. One replacement per line is enough, as no expected line names
    // the file twice.
    if (at != std::string::npos) line.replace(at, 6, file);
  }
  EXPECT_EQ(log.lines(), lines);
  EXPECT_TRUE(sameBytes(dump(), before));
  EXPECT_TRUE(erases().empty());
  // Neither erases nor writes were sent, and no progress window opened. The expected lines contain
  // no turbo notice either: a file is refused before that decision is logged.
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(fe.progressTitles().empty());
}

const Bytes k32 = savetest::pattern(32, 7);
// Stands first in several files below. A faulty second block must stop the restore before this
// valid one is written.
const Block kGood = {0x3F8000, savetest::pattern(0x2000, 1)};

// One chip takes up to 35 blocks and two chips up to 70, hence the refusals of 36, 40 and 71. The
// block at 0x3F9000 with 0x2000 bytes would end at 0x3FB000, past flash block 32, which ends at
// 0x3FA000. 0x300000 is inside chip 0's address window, but an 8 Mbit chip ends right there. In
// the short body, 0x2020 less the file header leaves 0x2010 bytes to read, and 0x30 are there.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveGameRestoreRefuses,
    ::testing::Values(
        Refusal{"wrong_version",
                "official-16m",
                savetest::fileHeader(0x52, 0, 16),
                {"restoreSaveGameToCart: Bad NGF file version '{path}' 0x52\n"}},
        Refusal{"short_file",
                "official-16m",
                Bytes(10, 0x53),
                {"restoreSaveGameToCart: Bad NGF file '{path}'"}},
        Refusal{"short_body",
                "official-16m",
                concat({savetest::fileHeader(0x53, 1, 0x2020),
                        savetest::blockHeader(0x3F8000, 0x2000), k32}),
                {"restoreSaveGameToCart: read 0x30, but exptected 0x2010 bytes"}},
        Refusal{"too_many_blocks",
                "official-16m",
                manyBlocks(36),
                {"restoreSaveGameToCart: numBlocks=36 overflow"}},
        Refusal{"forty_blocks_for_one_chip",
                "official-16m",
                manyBlocks(40),
                {"restoreSaveGameToCart: numBlocks=40 overflow"}},
        Refusal{"more_blocks_than_two_chips_hold",
                "official-2x16m",
                manyBlocks(71),
                {"restoreSaveGameToCart: numBlocks=71 overflow"}},
        Refusal{"count_checked_before_len",
                "official-2x16m",
                savetest::fileHeader(0x53, 71, 0x7FFFFFFFull),
                {"restoreSaveGameToCart: numBlocks=71 overflow"}},
        Refusal{"block_of_length_zero",
                "official-16m",
                savetest::saveFile({kGood, {0x3FA000, {}}}),
                {"restoreSaveGameToCart: block at NGPCaddr=0x003FA000 holds no data"}},
        Refusal{
            "len_below_the_header",
            "official-16m",
            savetest::fileHeader(0x53, 0, 8),
            {"restoreSaveGameToCart: Bad NGF file '{path}': len=0x8 is shorter than its header"}},
        Refusal{
            "len_far_too_large",
            "official-16m",
            savetest::fileHeader(0x53, 1, 0x7FFFFFFFFFFFFFFFull),
            {"restoreSaveGameToCart: Bad NGF file '{path}': len=0x7FFFFFFFFFFFFFFF is too large "
             "for a save-game"}},
        Refusal{
            "block_len_past_the_file",
            "official-16m",
            concat({savetest::fileHeader(0x53, 1, 0x40), savetest::blockHeader(0x3F8000, 0x2000),
                    k32}),
            {"restoreSaveGameToCart: block at NGPCaddr=0x003F8000: len=0x2000 runs past the end "
             "of the file"}},
        Refusal{"block_header_cut_short",
                "official-16m",
                concat({savetest::fileHeader(0x53, 2, 0x48), savetest::blockHeader(0x3F8000, 0x20),
                        k32, Bytes(8, 0)}),
                {"restoreSaveGameToCart: block 2 of 2: its header runs past the end of the file"}},
        Refusal{"second_address_outside_both_windows",
                "official-16m",
                savetest::saveFile({kGood, {0x400000, k32}}),
                {"restoreSaveGameToCart: invalid blockHeader->NGPCaddr=0x00400000"}},
        Refusal{
            "block_past_its_window",
            "official-16m",
            savetest::saveFile({{0x3FFFF0, k32}}),
            {"restoreSaveGameToCart: block at NGPCaddr=0x003FFFF0: len=0x20 runs past the end of "
             "its address window"}},
        Refusal{"overlapping_blocks",
                "official-16m",
                savetest::saveFile({kGood, {0x3F8100, k32}}),
                {"restoreSaveGameToCart: block at NGPCaddr=0x003F8100 overlaps the block at "
                 "NGPCaddr=0x003F8000"}},
        Refusal{
            "block_in_a_protected_flash_block",
            "official-16m",
            savetest::saveFile({kGood, {0x3F0000, k32}}),
            {"restoreSaveGameToCart: block at NGPCaddr=0x003F0000 lies in protected flash block 31 "
             "of chip 0"}},
        Refusal{
            "top_block_of_a_small_chip_protected",
            "official-8m",
            savetest::saveFile({{0x2FC000, k32}}),
            {"restoreSaveGameToCart: block at NGPCaddr=0x002FC000 lies in protected flash block 18 "
             "of chip 0"}},
        Refusal{"block_across_two_flash_blocks",
                "official-16m",
                savetest::saveFile({{0x3F9000, savetest::pattern(0x2000, 1)}}),
                {"restoreSaveGameToCart: block at NGPCaddr=0x003F9000 runs past the end of flash "
                 "block 32"}},
        Refusal{
            "block_beyond_the_end_of_a_small_chip",
            "flash-8m",
            savetest::saveFile({{0x300000, k32}}),
            {"restoreSaveGameToCart: block at NGPCaddr=0x00300000 runs past the end of chip 0"}},
        Refusal{
            "block_for_a_missing_chip",
            "official-16m",
            savetest::saveFile({kGood, {0x800000, k32}}),
            {"restoreSaveGameToCart: block at NGPCaddr=0x00800000: the cartridge has no chip 1"}},
        Refusal{
            "no_cartridge",
            "none",
            savetest::saveFile({kGood}),
            {"No cart detected!",
             "restoreSaveGameToCart: block at NGPCaddr=0x003F8000: the cartridge has no chip 0"}}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

// Both chips are laid out by chip 0's size: a chip 1 of another size has
// blocks where the layout does not put them.
TEST_F(SaveGameRestore, RefusesBlocksOfAChipUnlikeChipZero) {
  ASSERT_TRUE(insert(bareChips(16, 8)));
  const Bytes before = dump();
  // 0x8F0000 is offset 0xF0000, which an 8 Mbit chip does have. The address is therefore no reason
  // to refuse; the unequal sizes are.
  offerFile("in.ngf", savetest::saveFile({{0x8F0000, savetest::pattern(0x2000, 1)}}));
  EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
  EXPECT_EQ(log.lines(), Lines{"restoreSaveGameToCart: block at NGPCaddr=0x008F0000: chip 1 is not "
                               "the size of chip 0"});
  EXPECT_TRUE(sameBytes(dump(), before));
  EXPECT_TRUE(erases().empty());
}

TEST_F(SaveGameRestore, NoFileOrAMissingFileTouchesNothing) {
  insertPreset("official-16m");
  const long transfers = linker().packets();
  EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
  // The first restore had no file to open and the second gets a path where none exists. Both give
  // up before they talk to the cartridge.
  fe.answerFile(path("missing.ngf"));
  EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
  EXPECT_EQ(log.lines(),
            (Lines{"No file selected.",
                   "restoreSaveGameToCart: Couldn't open '" + path("missing.ngf") + "'",
                   "Reason: No such file or directory."}));
  EXPECT_EQ(linker().packets(), transfers);
}

// In front of the cartridge: can swallow block erase commands, or make one
// byte read as a status that toggles for ever.
class StuckEraseBus : public sim::CartBus {
 public:
  // The bus keeps a reference and owns nothing, so the inner bus has to live as long as this one
  // is used.
  explicit StuckEraseBus(sim::CartBus& inner) : inner_(inner) {}
  unsigned char read(unsigned char chip, unsigned int offset) override {
    // The stuck status shows at a single address, the first byte of chip 0's block at 0x1F8000.
    // Detection and reads elsewhere see the real chip.
    if (toggling && chip == 0 && offset == 0x1F8000) {
      ++stuckReads;
      // Flips bit 6 on each read, giving 0x40, 0x00, 0x40 and so on. Flash chips of this kind
      // toggle that bit for as long as an erase is running.
      return toggle_ ^= 0x40;
    }
    return inner_.read(chip, offset);
  }
  void write(unsigned char chip, unsigned int offset, unsigned char value) override {
    // 0x30 is the byte that completes a block erase command. With it swallowed the chip never
    // starts erasing. The test is by value alone, whatever the address.
    if (!(swallowErase && value == 0x30)) inner_.write(chip, offset, value);
  }
  bool swallowErase = false, toggling = false;
  long stuckReads = 0;

 private:
  sim::CartBus& inner_;
  unsigned char toggle_ = 0;
};

TEST_F(SaveGameRestore, ABlockThatNeverErasesEndsTheRestore) {
  for (bool toggling : {false, true}) {
    SCOPED_TRACE(toggling ? "status toggles for ever" : "erase command ignored");
    std::string error;
    auto c = sim::makePreset("official-16m", {}, &error);
    // Wraps the cartridge before its pointer is moved into insert(). The move hands over ownership
    // but leaves the object where it is, so the reference stays good.
    StuckEraseBus bus(*c);
    bus.swallowErase = !toggling;
    bus.toggling = toggling;
    ASSERT_TRUE(insert(std::move(c), &bus));
    // A clock that advances one second per reading brings the restore to its time limit without a
    // real wait of half a minute.
    setTestClockStep(toggling ? 1.0 : 0.0);
    const Bytes before = dump();
    offerFile("in.ngf", savetest::saveFile({kGood}));
    const Lines first = opening();
    EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
    EXPECT_EQ(log.lines(),
              with(first,
                   {"Writing a save-game",
                    "restoreSaveGameToCart: chip 0 offset 0x1F8000 did not read erased", kFailed}));
    // No data may be written to a block that did not read erased.
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(fe.progressOpenNow());
    if (toggling) {
      EXPECT_GE(bus.stuckReads, 29);  // about 30 s at one second per read
      EXPECT_LE(bus.stuckReads, 32);
    } else {
      // Checked here alone: in the toggling case the erase command does reach the chip, and the
      // old bytes are gone.
      EXPECT_TRUE(sameBytes(dump(), before));
    }
    // The other tests' expected lines rely on a clock that stands still.
    setTestClockStep(0.0);
  }
}

TEST_F(SaveGameRestore, AFailedEraseCommandEndsTheRestore) {
  insertPreset("official-16m");
  // Let detection's own writes through, then fail the erase's last cycle.
  const long before = linker().commands(OP_WRITE);
  unsigned char total = 0;
  // Runs a detection just to count its write commands, so the fault can be placed behind those the
  // restore's own detection sends.
  checkCart(&total, nullptr, nullptr, nullptr, true, false);
  const int detectionWrites = static_cast<int>(linker().commands(OP_WRITE) - before);
  // An erase command is six write cycles. Letting detectionWrites + 5 pass makes the sixth fail,
  // the one that would start the erase.
  linker().addFault({sim::FaultKind::FailResult, OP_WRITE, detectionWrites + 5, 1, 0, 0});
  offerFile("in.ngf", savetest::saveFile({kGood}));
  const Lines first = opening();
  EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
  EXPECT_EQ(log.lines(), with(first, {"Writing a save-game", "write_byte: result = 0x10",
                                      "restoreSaveGameToCart: the erase command for chip 0 offset "
                                      "0x1F8000 failed",
                                      kFailed}));
  EXPECT_TRUE(requests().empty());
}

TEST_F(SaveGameRestore, AFailedWriteRequestStopsAtOnce) {
  insertPreset("official-16m");
  // Ten good requests cover 0x140 bytes, so the eleventh fails at 0x1F8000 + 0x140 = 0x1F8140.
  linker().addFault({sim::FaultKind::FailResult, OP_FLASH_WRITE_32, 10, 1, 0, 0});
  offerFile("in.ngf", savetest::saveFile({kGood, {0x3FA000, k32}}));
  const Lines first = opening();
  EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
  EXPECT_EQ(log.lines(), with(first, {"Writing a save-game", "flash_write_32_bytes: result = 0x10",
                                      "restoreSaveGameToCart: the write request for chip 0 offset "
                                      "0x1F8140 failed",
                                      kFailed}));
  // The failed request is counted too. Nothing follows it, and the second block is never erased.
  EXPECT_EQ(requests().size(), 11u);
  EXPECT_EQ(erases().size(), 1u);
}

// What a restore logs from "Writing a save-game" on when its read-back of
// `read` bytes finds the byte at `lost` erased instead of `want`.
Lines lostByteLines(const std::string& read, unsigned long lost, unsigned int want,
                    const std::string& copy) {
  char differs[80];
  // The cartridge's side is always 0xFF here: a byte whose programming was lost still reads as
  // erased.
  std::snprintf(differs, sizeof differs,
                "Read back differs at address 0x%06lX: file 0x%02X, cartridge 0xFF.", lost, want);
  return {"Writing a save-game", readingBack(read), differs,
          "Writing a save-game failed: the cartridge does not hold the file.",
          "The save data from before are in the safety copy '" + copy + "'."};
}

// A program the chip reports done but does not keep: the read-back names the
// byte and the safety copy, and the restore does not say it is done.
struct LostByteCase {
  const char* what;
  unsigned long lost;  // cartridge address
};

TEST_F(SaveGameRestore, ReadBackFindsAByteTheChipDidNotKeep) {
  // One place in each part of the save: both ends of a block, the middle of another, and chip 1,
  // so that a read-back with a gap in it would miss one.
  const LostByteCase cases[] = {
      {"first byte of a block", 0x1F8000},
      {"last byte of a block", 0x1F9FFF},
      {"a later block", 0x1FA123},
      {"a block of chip 1", 0x3E4567},
  };
  for (const LostByteCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::PresetOptions options;
    options.failPrograms = 1;
    // The options go in as the cartridge is built: one program operation is dropped at this
    // address and still reported as done.
    options.failFrom = static_cast<unsigned int>(c.lost);
    insertPreset("official-2x16m", options);
    // Whole flash blocks: no kept bytes are programmed in front of the save's.
    std::vector<Block> blocks = {{0x3F8000, savetest::pattern(0x2000, 1)},
                                 {0x3FA000, savetest::pattern(0x2000, 2)},
                                 {0x9E0000, savetest::pattern(0x10000, 3)}};
    for (Block& b : blocks) {
      // A cartridge address, like `lost`: 0x9E0000 is 0x3E0000, because this preset's chip 0 is 2
      // MiB.
      const unsigned long start = b.addr >= 0x800000 ? b.addr - 0x600000 : b.addr - 0x200000;
      // A byte an erased cell (0xFF) cannot pass for.
      if (c.lost >= start && c.lost < start + b.data.size()) b.data[c.lost - start] = 0x5A;
    }
    Bytes expected = applied(dump(), blocks);
    // Every other byte must have arrived; the lost one stays erased.
    expected[c.lost] = 0xFF;
    offerFile("in.ngf", savetest::saveFile(blocks));
    const Lines first = opening();
    const std::string copy = copyPath();
    EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
    // All three flash blocks are read back: 0x2000 + 0x2000 + 0x10000 = 0x14000.
    EXPECT_EQ(log.lines(), with(first, lostByteLines("0x14000", c.lost, 0x5A, copy)));
    // A chip spans 2 MiB, which is 1 << 21. The shift turns 0x3E4567 into chip 1 and 0x1FA123 into
    // chip 0.
    EXPECT_EQ(cart().chip(c.lost >> 21)->counters().silentFailures, 1);
    EXPECT_TRUE(sameBytes(dump(), expected));
    EXPECT_FALSE(fe.progressOpenNow());
  }
}

// A byte kept from before the erase is save data too: when the chip loses it
// while it is written back, the read-back finds it.
TEST_F(SaveGameRestore, ReadBackFindsAKeptByteTheChipDidNotKeep) {
  sim::PresetOptions options;
  options.failPrograms = 1;
  options.failFrom = 0x1F8000;  // the flash block's first byte, kept around the save
  insertPreset("official-16m", options);
  Bytes expected = dump();
  // The value the game's own data had there. The report must name it as the file's side, although
  // the file does not contain this byte.
  const unsigned char kept = expected[0x1F8000];
  ASSERT_NE(kept, 0xFF);  // a byte an erased cell cannot pass for
  // The save begins at 0x1F8110, so the byte at 0x1F8000 is outside it but goes through the same
  // erase.
  const std::vector<Block> blocks = {{0x3F8110, savetest::pattern(0x100, 2)}};
  expected = applied(expected, blocks);
  // Set after applied(), which leaves this byte alone because no block covers it.
  expected[0x1F8000] = 0xFF;
  offerFile("in.ngf", savetest::saveFile(blocks));
  const Lines first = opening();
  const std::string copy = copyPath();
  EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
  // The read-back covers the whole 0x2000-byte flash block, not just the 0x100 bytes of the save;
  // otherwise it could not see this loss.
  EXPECT_EQ(log.lines(), with(first, lostByteLines("0x2000", 0x1F8000, kept, copy)));
  EXPECT_TRUE(sameBytes(dump(), expected));
}

// A read-back that does not end says the save was written but not checked.
struct UncheckedCase {
  // `spoil` sets up what goes wrong and `line` is the message for it.
  const char* what;
  std::function<void()> spoil;
  std::string line;
};

TEST_F(SaveGameRestore, AReadBackThatDoesNotEndIsNoSuccess) {
  const UncheckedCase cases[] = {
      {"cancelled", [this] { fe.cancelAtEventRound(2, 1); },
       "Read-back cancelled: the save-game was written but not checked."},
      {"a failed read",
       [this] {
         // Adding the fault when the read-back window opens spares the reads made before the
         // erase. From there on one read passes and the next one fails.
         fe.onProgressOpen = [this](const std::string& title) {
           if (title == "Reading back")
             linker().addFault({sim::FaultKind::ShortReply, OP_READ64XN, 1, 1, 10, 0});
         };
       },
       "Read-back failed: the save-game was written but not checked."},
  };
  for (const UncheckedCase& c : cases) {
    SCOPED_TRACE(c.what);
    insertPreset("official-16m");
    // Has to come before spoil(): a new front end would drop the cancel or the hook that spoil()
    // puts on it.
    fe = ScriptedFrontend();
    c.spoil();
    const std::vector<Block> blocks = {{0x3F8000, savetest::pattern(0x2000, 1)},
                                       {0x3FA000, savetest::pattern(0x2000, 2)}};
    offerFile("in.ngf", savetest::saveFile(blocks));
    // The message points to the copy this restore is about to make, so its name is taken while the
    // folder does not hold it yet.
    const std::string copy = copyPath();
    const Bytes expected = applied(dump(), blocks);
    EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
    const Lines all = log.lines();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(Lines(all.end() - 2, all.end()),
              (Lines{c.line, "The save data from before are in the safety copy '" + copy + "'."}));
    EXPECT_FALSE(log.contains("Writing a save-game done."));
    EXPECT_TRUE(sameBytes(dump(), expected));  // written all the same
    EXPECT_FALSE(fe.progressOpenNow());
  }
}

// Back up, overwrite the save with another file, restore the backup: the
// cartridge is back byte for byte, protected blocks never touched.
class SaveGameRoundTrip : public CartFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveGameRoundTrip, BackupThenRestoreGivesTheCartridgeBack) {
  insertPreset(GetParam());
  const Bytes original = dump();
  const std::string backup = path("backup.ngf");
  fe.answerFile(backup);
  ASSERT_EQ(backupSaveGame(fe), Outcome::Done);

  std::vector<Block> other;
  ASSERT_TRUE(savetest::parseSaveFile(readFile(backup), &other));
  // With an empty backup the rest of the test would pass without having restored anything.
  ASSERT_FALSE(other.empty());
  for (Block& b : other)
    for (unsigned char& byte : b.data) byte ^= 0xA5;
  offerFile("other.ngf", savetest::saveFile(other));
  ASSERT_EQ(restoreSaveGame(fe), Outcome::Done);
  ASSERT_TRUE(sameBytes(dump(), applied(original, other)));
  // Makes sure that the save really was replaced. Without it the comparison at the end could hold
  // on a cartridge that never changed.
  ASSERT_FALSE(sameBytes(dump(), original));

  fe.answerFile(backup);
  ASSERT_EQ(restoreSaveGame(fe), Outcome::Done);
  EXPECT_TRUE(sameBytes(dump(), original));
}

// Two 8 Mbit chips with no block protected: a backup of 38 blocks, more than
// one chip holds, comes back whole.
TEST_F(SaveGameRestore, ABackupOfMoreBlocksThanOneChipHoldsRestores) {
  auto c = bareChips(8, 8);
  // Puts a mark at the start of each 256 bytes, before the cartridge is handed over. The value is
  // bits 8 to 15 of the address, so it repeats every 64 KiB.
  for (int pos = 0; pos < 2; ++pos)
    for (unsigned int a = 0; a < 0x100000; a += 0x100)
      c->chip(pos)->poke(a, static_cast<unsigned char>(a >> 8));
  ASSERT_TRUE(insert(std::move(c)));
  const Bytes original = dump();
  fe.answerFile(path("backup.ngf"));
  ASSERT_EQ(backupSaveGame(fe), Outcome::Done);
  // 0x26 is 38: two chips of 19 blocks. The len is the file header plus both chips in full, 0x10 +
  // 2 * 0x100000.
  ASSERT_TRUE(log.contains("version=0x53 blocks=0x26 len=0x200010"));
  std::vector<Block> blocks;
  ASSERT_TRUE(savetest::parseSaveFile(readFile(path("backup.ngf")), &blocks));
  for (Block& b : blocks)
    for (unsigned char& byte : b.data) byte = static_cast<unsigned char>(byte ^ 0x5A);
  offerFile("other.ngf", savetest::saveFile(blocks));
  ASSERT_EQ(restoreSaveGame(fe), Outcome::Done);
  // Here chip 1 begins at 0x100000 in the dump, so the default chip size would put its blocks in
  // the wrong place.
  ASSERT_TRUE(sameBytes(dump(), applied(original, blocks, 0x100000)));
  fe.answerFile(path("backup.ngf"));
  ASSERT_EQ(restoreSaveGame(fe), Outcome::Done);
  EXPECT_TRUE(sameBytes(dump(), original));
}

// The safety copy: the whole flash blocks the restore erases, as they were,
// in a file that restores them byte for byte.
struct CopyCase {
  const char* what;
  const char* preset;
  std::vector<Block> blocks;          // the save restored over the cartridge
  std::vector<std::uint64_t> copied;  // console addresses of the flash blocks in the copy
};

TEST_F(SaveGameRestore, TheSafetyCopyRestoresTheCartridgeByteForByte) {
  // Two pieces of one flash block give one block in the copy. The last two files name the higher
  // address first, yet the copy is in ascending order with chip 0 in front.
  const std::vector<CopyCase> cases = {
      {"two pieces of one boot block",
       "official-16m",
       {{0x3F8110, savetest::pattern(0x100, 1)}, {0x3F9000, savetest::pattern(0x40, 2)}},
       {0x3F8000}},
      {"both boot blocks",
       "official-16m",
       {{0x3FA000, savetest::pattern(0x2000, 3)}, {0x3F8000, savetest::pattern(0x2000, 4)}},
       {0x3F8000, 0x3FA000}},
      {"both chips",
       "official-2x16m",
       {{0x9F0040, savetest::pattern(0x1000, 5)}, {0x3FA000, savetest::pattern(0x20, 6)}},
       {0x3FA000, 0x9F0000}},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the folder for each case, so the name below needs no number although the clock has
    // not moved.
    std::filesystem::remove_all(copiesDir());
    insertPreset(c.preset);
    const Bytes original = dump();
    const std::string copy = inCopies("VANTERRA_DEM-20270115-080000.ngf");
    offerFile("in.ngf", savetest::saveFile(c.blocks));
    ASSERT_EQ(restoreSaveGame(fe), Outcome::Done);
    EXPECT_TRUE(log.contains("Safety copy of the save data before erasing: '" + copy + "'"));
    // The save must have changed the cartridge, or restoring the copy would prove nothing.
    ASSERT_FALSE(sameBytes(dump(), original));

    std::vector<Block> kept;
    ASSERT_TRUE(savetest::parseSaveFile(readFile(copy), &kept));
    std::vector<std::uint64_t> addrs;
    for (const Block& b : kept) addrs.push_back(b.addr);
    EXPECT_EQ(addrs, c.copied);
    if (!lacks(SystemFeature::PosixModes)) {
      // The folder must be open to its owner alone. The mask leaves out special bits such as
      // set-group-ID, which a parent folder may pass on.
      EXPECT_EQ(std::filesystem::status(copiesDir()).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_all);
    }

    // The copy is an ordinary save-game file and goes through the same restore as any other.
    fe.answerFile(copy);
    ASSERT_EQ(restoreSaveGame(fe), Outcome::Done);
    EXPECT_TRUE(sameBytes(dump(), original));
  }
}

TEST_F(SaveGameRestore, NoSafetyCopyNoErase) {
  struct Case {
    const char* what;
    // Returns the reason so that the text expected in the log stands next to the obstacle that
    // causes it.
    std::function<std::string()> spoil;  // makes the copy impossible; the reason logged
  };
  const std::vector<Case> cases = {
      {"data folder is a file",
       [this] {
         // A file stands where the data folder belongs, so the folder below it cannot be created.
         writeFile(path("data"), {1});
         return "can't create the folder '" + path("data") + PATH_SEPARATOR + "vanterra" +
                "': " + THROUGH_A_FILE_ERROR;
       }},
      {"copies folder is a file",
       [this] {
         // Here the parent folder is real and the last part of the path is a file, so creating the
         // copy fails and not creating the folder.
         std::filesystem::create_directories(path("data/vanterra"));
         writeFile(copiesDir(), {1});
         return "can't create '" + inCopies("VANTERRA_DEM-20270115-080000.ngf") +
                "': " + THROUGH_A_FILE_ERROR;
       }},
      {"copies folder read-only",
       [this] {
         std::filesystem::create_directories(copiesDir());
         std::filesystem::permissions(
             copiesDir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         return "can't create '" + inCopies("VANTERRA_DEM-20270115-080000.ngf") +
                "': Permission denied";
       }},
      {"every name of this second taken",
       [this] {
         std::filesystem::create_directories(copiesDir());
         const std::string stem = inCopies("VANTERRA_DEM-20270115-080000");
         writeFile(stem + ".ngf", {1});
         // Together with the plain name these are 100 names, as many as the restore tries before
         // it gives up.
         for (int n = 2; n <= 100; ++n) writeFile(stem + "-" + std::to_string(n) + ".ngf", {1});
         return "every name for it in '" + copiesDir() + "' is taken";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears away the obstacle of the case before, which the next one would otherwise meet as
    // well. It has to run ahead of spoil().
    std::filesystem::remove_all(path("data"));
    insertPreset("official-16m");
    const std::string why = c.spoil();
    // The superuser writes into a read-only folder all the same.
    if (why.find("Permission denied") != std::string::npos &&
        (runningAsSuperuser() || !caseRunsWith(SystemFeature::PosixModes, c.what)))
      continue;
    const Bytes before = dump();
    offerFile("in.ngf", savetest::saveFile({{0x3F8000, savetest::pattern(0x40, 1)}}));
    EXPECT_EQ(restoreSaveGame(fe), Outcome::Failed);
    // The turbo notice is logged before the copy is tried. The reason is appended to a fixed
    // message, and the last line says that the cartridge is unchanged.
    EXPECT_EQ(
        log.lines(),
        with(kTurboOff, {"restoreSaveGameToCart: no safety copy of the save data, so nothing "
                         "is erased: " +
                             why,
                         "Writing a save-game failed: nothing on the cartridge was changed."}));
    EXPECT_TRUE(erases().empty());
    EXPECT_TRUE(requests().empty());
    // The progress window belongs to the writing, which is never reached.
    EXPECT_TRUE(fe.progressTitles().empty());
    EXPECT_TRUE(sameBytes(dump(), before));
  }
}

// Two restores in the same second: the second copy takes a numbered name and
// holds what the first restore wrote; the first copy stays as it was.
TEST_F(SaveGameRestore, TwoRestoresInOneSecondKeepTwoCopies) {
  insertPreset("official-16m");
  const Bytes original = dump();
  const std::vector<Block> first = {{0x3F8000, savetest::pattern(0x2000, 1)}};
  offerFile("first.ngf", savetest::saveFile(first));
  ASSERT_EQ(restoreSaveGame(fe), Outcome::Done);
  // Uses another pattern on the same flash block, so what the second copy holds can be told from
  // what is on the cartridge afterwards.
  offerFile("second.ngf", savetest::saveFile({{0x3F8000, savetest::pattern(0x2000, 2)}}));
  ASSERT_EQ(restoreSaveGame(fe), Outcome::Done);
  EXPECT_TRUE(log.contains("Safety copy of the save data before erasing: '" +
                           inCopies("VANTERRA_DEM-20270115-080000-2.ngf") + "'"));

  const std::string copies[] = {"VANTERRA_DEM-20270115-080000.ngf",
                                "VANTERRA_DEM-20270115-080000-2.ngf"};
  // The first copy must hold the flash block as the preset came, dump bytes 0x1F8000 up to
  // 0x1FA000. The second must hold what the first restore put there.
  const Bytes expected[] = {Bytes(original.begin() + 0x1F8000, original.begin() + 0x1FA000),
                            first[0].data};
  for (int i = 0; i < 2; ++i) {
    std::vector<Block> kept;
    ASSERT_TRUE(savetest::parseSaveFile(readFile(inCopies(copies[i])), &kept));
    // The save fills exactly one flash block, so the copy has one block, and kept[0] exists for
    // the lines below.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].addr, 0x3F8000u);
    EXPECT_TRUE(sameBytes(kept[0].data, expected[i]));
  }
}

// Covers cartridges of one and two chips whose unprotected areas run from two boot blocks to
// several blocks of mixed sizes.
INSTANTIATE_TEST_SUITE_P(Official, SaveGameRoundTrip,
                         ::testing::Values("official-4m", "official-8m", "official-16m",
                                           "official-2x16m"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

}  // namespace
