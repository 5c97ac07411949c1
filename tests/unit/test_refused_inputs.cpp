// Inputs that Flash ROM, Verify ROM and Save-game restore must refuse: files
// that are not regular files or cannot be read whole, and a game cartridge
// given to Flash ROM. Each run fails, prints no success line, says why, and
// leaves the cartridge byte for byte as it was.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "flash_rom_fixture.h"
#include "ops/input_file.h"
#include "ops/savegame_backup.h"
#include "ops/savegame_restore.h"
#include "ops/verify_rom.h"
#include "support/test_system.h"

namespace {

struct Operation {
  const char* name;
  Outcome (*run)(Frontend&, const OperationOptions&);
  const char* openFailure;  // the operation's own line for a file it cannot open, before the name
  bool fullPath;            // that line names the whole path, else the part after the last '/'
};

const Operation kOperations[] = {
    {"flash", flashRom, "Failed to open '", true},
    {"verify", verifyRom, "Failed to open '", false},
    {"save-restore", restoreSaveGame, "restoreSaveGameToCart: Couldn't open '", true},
};

std::string shownName(const Operation& op, const std::string& path) {
  return op.fullPath ? path : path.substr(path.rfind('/') + 1);
}

// Lines that say an operation did its job.
bool isSuccessLine(const std::string& line) {
  return line == "Flashing done." || line.rfind("Verified", 0) == 0 ||
         line == "Writing a save-game done.";
}

struct BadInput {
  const char* what;
  std::function<std::string(const std::string& dir)> make;  // gives the path to choose
  const char* reason;
  std::optional<SystemFeature> needs = std::nullopt;
};

class RefusedInput : public FlashRomTest {
 protected:
  // One run of `op` on `path`: Failed, no success line, nothing sent to the
  // linker, the cartridge unchanged.
  void expectRefused(const Operation& op, const std::string& path, const Bytes& before) {
    fe.answerFile(path);
    log.clear();
    recorder.clear();
    EXPECT_EQ(op.run(fe, {}), Outcome::Failed);
    for (const std::string& line : log.lines()) EXPECT_FALSE(isSuccessLine(line)) << line;
    EXPECT_TRUE(fe.progressTitles().empty());
    EXPECT_EQ(cart().dump(), before);
  }
};

const BadInput kBadInputs[] = {
    {"directory",
     [](const std::string& dir) {
       const std::string path = dir + "/folder.ngp";
       std::filesystem::create_directory(path);
       return path;
     },
     "Reason: it is a directory, not a regular file."},
    // With no writer, opening a FIFO the usual way waits for ever.
    {"FIFO",
     [](const std::string& dir) {
       const std::string path = dir + "/pipe.ngp";
       makeFifo(path);
       return path;
     },
     "Reason: it is a FIFO, not a regular file.", SystemFeature::Fifos},
    {"device", [](const std::string&) { return std::string("/dev/zero"); },
     "Reason: it is a device, not a regular file.", SystemFeature::DeviceFiles},
    {"missing file", [](const std::string& dir) { return dir + "/missing.ngp"; },
     "Reason: No such file or directory."},
    // Unreadable even for root.
    {"symbolic link loop",
     [](const std::string& dir) {
       const std::string path = dir + "/loop.ngp";
       makeSymlink(path, path);
       return path;
     },
     "Reason: Too many levels of symbolic links.", SystemFeature::SymbolicLinks},
};

TEST_F(RefusedInput, FilesThatCannotBeReadTouchNothing) {
  plug("flash-4m");
  const Bytes before = cart().dump();
  for (const BadInput& input : kBadInputs) {
    if (input.needs && !caseRunsWith(*input.needs, input.what)) continue;
    const std::string path = input.make(scratch.dir());
    for (const Operation& op : kOperations) {
      SCOPED_TRACE(std::string(input.what) + ", " + op.name);
      expectRefused(op, path, before);
      EXPECT_TRUE(recorder.all().empty()) << "refused before detection";
      EXPECT_EQ(log.lines(), (std::vector<std::string>{op.openFailure + shownName(op, path) + "'",
                                                       input.reason}));
    }
  }
}

// The flash erase only starts once the whole ROM is in memory: a file that
// shrinks after it was opened is refused with nothing erased.
TEST_F(RefusedInput, RomFileThatShrinksIsRefusedBeforeTheErase) {
  plug("flash-4m");
  const Bytes before = cart().dump();
  const std::string path = makeFile("shrinks.ngp", makeImage(4 * MBIT, 3));
  bool cut = false;
  linker().setTrace([&](bool out, const unsigned char* p, int len) {
    // During detection, after the file's size was taken.
    std::error_code error;
    if (!cut) std::filesystem::resize_file(path, 4096, error);
    cut = cut || !error;
    recorder.onPacket(out, p, len);
  });
  expectRefused(kOperations[0], path, before);
  EXPECT_TRUE(log.containsRun({"Failed to read '" + path + "'",
                               "Reason: the file ended after 4096 of 524288 bytes; it changed "
                               "while it was read.",
                               "Flashing refused. Nothing was erased."}))
      << logText();
  EXPECT_EQ(cart().chip(0)->counters().chipErases, 0);
  // The trace outlives this test's locals: closing the linker still sends.
  recorder.attach(linker());
}

struct GameCartCase {
  const char* what;
  const char* preset;
  const char* protect;  // further protected blocks, "chip:block,..."
  int skip;             // Write Processing
  unsigned int romBytes;
  const char* refusal;
};

// A chip erase would skip the protected blocks and take the save blocks;
// the write would then be refused at its first byte. Refused before that.
TEST_F(RefusedInput, FlashOnProtectedBlocksErasesNothing) {
  const GameCartCase cases[] = {
      {"official 4 Mbit", "official-4m", "", -1, 4 * MBIT,
       "Flashing refused: the cartridge's blocks are protected (chip 0, block 0)."},
      {"official 2x16 Mbit, chip 0 skipped", "official-2x16m", "", 0, 2 * CHIP_SPAN,
       "Flashing refused: the cartridge's blocks are protected (chip 1, block 0)."},
      {"flash cartridge with block 3 protected", "flash-4m", "0:3", -1, 4 * MBIT,
       "Flashing refused: the cartridge's blocks are protected (chip 0, block 3)."},
  };
  for (const GameCartCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::PresetOptions options;
    options.protect = c.protect;
    plug(c.preset, options);
    skipChip = c.skip;
    const Bytes before = cart().dump();
    const std::string path = makeFile("game.ngp", makeImage(c.romBytes, 5));
    expectRefused(kOperations[0], path, before);
    EXPECT_TRUE(
        log.containsRun({"", c.refusal, "This is not a flash cartridge. Nothing was erased.", ""}))
        << logText();
    EXPECT_EQ(log.lines().back(), "");
    for (int chip = 0; chip < 2; ++chip) {
      const long erases = cart().chip(chip) ? cart().chip(chip)->counters().chipErases : 0;
      EXPECT_EQ(erases, 0) << "chip " << chip;
    }
    EXPECT_EQ(recorder.flashWrites(), 0u);
    closeLinker();
    sim::fakeusb::reset();
  }
}

// Only the blocks the write reaches count: a protected block beyond the ROM
// stays as it is, and the rest is flashed.
TEST_F(RefusedInput, ProtectedBlockBeyondTheRomDoesNotStopTheFlash) {
  sim::PresetOptions options;
  options.protect = "0:10";
  plug("flash-4m", options);
  const Bytes top = cart().dump();
  const Bytes image = makeImage(0x10000, 7);
  EXPECT_EQ(flashImage(image), Outcome::Done) << logText();
  const Bytes after = cart().dump();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), after.begin()));
  EXPECT_TRUE(std::equal(top.begin() + 0x7C000, top.end(), after.begin() + 0x7C000))
      << "the protected top block kept its bytes";
}

struct DetectionFault {
  const char* what;
  sim::Fault fault;
  long unplugAfter;  // > 0: the linker goes after that many transfers instead
};

sim::Fault strike(sim::FaultKind kind, int opcode, int skip) {
  return sim::Fault{kind, opcode, skip, 1, 0, 0};
}

// The save-game operations act on the protection map: a lost reply reads as
// "Unprotected" and would let a restore erase a protected block. A detection
// that failed anywhere stops them: the cartridge and an older file of the
// chosen name stay as they were.
TEST_F(RefusedInput, SaveGameOperationsStopOnAFailedDetection) {
  using K = sim::FaultKind;
  // On a 4 Mbit chip detection reads 3 codes, 11 blocks (the save block is
  // block 6) and a closing byte, then the empty position's 3 codes.
  const DetectionFault cases[] = {
      {"manufacturer code", strike(K::FailResult, OP_READ, 0), 0},
      {"device code silent", strike(K::Silence, OP_READ, 1), 0},
      {"protected block 2", strike(K::FailResult, OP_READ, 5), 0},
      {"save block 6", strike(K::FailResult, OP_READ, 9), 0},
      {"closing read", strike(K::FailResult, OP_READ, 14), 0},
      {"empty position's code", strike(K::FailResult, OP_READ, 15), 0},
      {"autoselect cycle", strike(K::FailResult, OP_WRITE, 4), 0},
      {"unplugged in the protection read", {}, 30},
  };
  plug("official-4m");
  const std::string save = path("save.ngf");
  fe.answerFile(save);
  ASSERT_EQ(backupSaveGame(fe), Outcome::Done);
  std::ifstream in(save, std::ios::binary);
  const Bytes saveFile((std::istreambuf_iterator<char>(in)), {});
  const Operation saveOps[] = {{"save-backup", backupSaveGame, "", true},
                               {"save-restore", restoreSaveGame, "", true}};
  for (const DetectionFault& c : cases) {
    for (const Operation& op : saveOps) {
      SCOPED_TRACE(std::string(c.what) + ", " + op.name);
      closeLinker();
      sim::fakeusb::reset();
      plug("official-4m");
      // Save data other than the file's: a restore would show.
      for (unsigned int i = 0; i < 0x100; ++i) cart().chip(0)->poke(0x60000 + i, 0x00);
      const Bytes before = cart().dump();
      if (c.unplugAfter > 0) linker().unplugAfter(c.unplugAfter);
      else linker().addFault(c.fault);
      expectRefused(op, save, before);
      EXPECT_EQ(log.lines().back(),
                "Cart detection failed: the linker did not answer every request.");
      EXPECT_EQ(cart().chip(0)->counters().blockErases, 0);
      std::ifstream again(save, std::ios::binary);
      EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(again)), {}), saveFile)
          << "the older file stays";
    }
  }
}

// The helper on its own: a regular file opens, anything else does not, and
// nothing waits on a FIFO.
TEST_F(RefusedInput, OpeningNeverBlocks) {
  std::string reason;
  if (caseRunsWith(SystemFeature::Fifos, "FIFO")) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(makeFifo(fifo), 0);
    EXPECT_EQ(openInputFile(fifo.c_str(), &reason), nullptr);
    EXPECT_EQ(reason, "Reason: it is a FIFO, not a regular file.");
  }
  const std::string plain = makeFile("plain.ngp", Bytes(100, 0x42));
  std::FILE* file = openInputFile(plain.c_str(), &reason);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(inputFileSize(file), 100u);
  Bytes bytes;
  EXPECT_TRUE(readInputFile(file, 60, &bytes, &reason));
  EXPECT_EQ(bytes, Bytes(60, 0x42));
  EXPECT_FALSE(readInputFile(file, 101, &bytes, &reason));
  EXPECT_EQ(reason, "Reason: the file ended after 100 of 101 bytes; it changed while it was read.");
  std::fclose(file);
}

}  // namespace
