// The emulated cartridges as the host meets them on the bus: identification,
// protection map, missing chips, contents in and out.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sim/cartridge.h"
#include "support/scratch_dir.h"

namespace {

using sim::Cartridge;
using sim::makePreset;

// Sends the two unlock cycles and then the command byte, three writes in fixed order. The last
// byte driven on the chip's bus is therefore cmd, which is why an empty position reads back 0x90
// after an autoselect.
void command(Cartridge& cart, unsigned char chip, unsigned char cmd) {
  cart.write(chip, 0x5555, 0xAA);
  cart.write(chip, 0x2AAA, 0x55);
  cart.write(chip, 0x5555, cmd);
}

struct Ident {
  int manufacturer, device, further;
};

Ident identify(Cartridge& cart, unsigned char chip) {
  // The reset comes first so that the codes are read from a fresh autoselect whatever mode the
  // chip was in. The chip is left in autoselect on return, so a caller that wants array data must
  // reset it; unprotectedBlocks does so at its end.
  command(cart, chip, 0xF0);
  command(cart, chip, 0x90);
  // A braced list is evaluated left to right, so the bus sees the reads at offsets 0, 1 and 3 in
  // that order.
  Ident id{cart.read(chip, 0), cart.read(chip, 1), cart.read(chip, 3)};
  return id;
}

// Unprotected blocks as the autoselect protection reads report them.
std::set<int> unprotectedBlocks(Cartridge& cart, unsigned char chip) {
  std::set<int> open;
  // The pointer is used unchecked, so the position must hold a chip. The preset test asserts this
  // before it calls here.
  const sim::FlashChip* c = cart.chip(chip);
  command(cart, chip, 0x90);
  for (int b = 0; b < c->blockCount(); ++b) {
    // Offset 2 within a block gives that block's protection, 0x01 for protected and 0x00 for open.
    // Block 32 of a 16M chip starts at 0x1F8000, so its status is read at 0x1F8002.
    const unsigned char status = cart.read(chip, c->blockBase(b) + 2);
    EXPECT_TRUE(status == 0x00 || status == 0x01) << "block " << b;
    if (status == 0x00) open.insert(b);
  }
  // Back to array reads. The preset test reads a data byte straight afterwards and would otherwise
  // get an autoselect code.
  command(cart, chip, 0xF0);
  return open;
}

std::set<int> allBlocks(int count) {
  std::set<int> s;
  for (int b = 0; b < count; ++b) s.insert(b);
  return s;
}

// What one chip must show on the bus. The unprotected set must not be empty, because the preset
// test takes its first element as the block to program.
struct ChipRow {
  int manufacturer, device, further, blocks;
  std::set<int> unprotected;
  bool bypass;
};

// The chips stand in bus order, so the index in the vector is the chip number. Positions past its
// end are expected to be empty.
struct PresetRow {
  const char* name;
  std::vector<ChipRow> chips;
};

// The names here must match sim::presetNames() exactly, as a later test compares the two sets. A
// preset added there needs a row here.
const std::vector<PresetRow> kPresets = {
    {"official-4m", {{0x98, 0xAB, 0x81, 11, {6}, false}}},
    {"official-8m", {{0x98, 0x2C, 0x81, 19, {14, 16, 17}, false}}},
    {"official-16m", {{0x98, 0x2F, 0x81, 35, {32, 33}, false}}},
    {"official-2x16m",
     {{0x98, 0x2F, 0x81, 35, {32, 33}, false}, {0x98, 0x2F, 0x81, 35, {30, 31}, false}}},
    {"flash-4m", {{0x98, 0xAB, 0x85, 11, allBlocks(11), true}}},
    {"flash-8m", {{0x98, 0x2C, 0x85, 19, allBlocks(19), true}}},
    {"flash-16m", {{0x98, 0x2F, 0x85, 35, allBlocks(35), true}}},
    {"flash-2x16m",
     {{0x98, 0x2F, 0x85, 35, allBlocks(35), true}, {0x98, 0x2F, 0x85, 35, allBlocks(35), true}}},
    {"flash-2x16m-83",
     {{0x98, 0x2F, 0x83, 35, allBlocks(35), true}, {0x98, 0x2F, 0x83, 35, allBlocks(35), true}}},
    {"flash-warning",
     {{0x98, 0x2F, 0x81, 35, {32, 33}, false}, {0x92, 0x2F, 0x81, 35, {30, 31}, false}}},
    {"none", {}},
};

// Programs one byte the way the linker does in turbo mode and reports whether it took.
bool bypassProgram(Cartridge& cart, unsigned char chip, unsigned int offset, unsigned char value) {
  // On a chip without bypass this command has no effect, and the two cycles after it, lacking
  // their unlock, program nothing. The old byte then stays and the result is false.
  command(cart, chip, 0x20);
  cart.write(chip, 0, 0xA0);
  cart.write(chip, offset, value);
  // While a program runs, bit 7 reads as the complement of the data, so a status byte can't be
  // taken for the value. The bound ends the loop on a chip that ignored the bypass command.
  for (int i = 0; i < 1000 && cart.read(chip, offset) != value; ++i) {
  }
  // The 0x90, 0x00 pair leaves bypass, so the final read and later commands find the chip in its
  // normal read mode.
  cart.write(chip, 0, 0x90);
  cart.write(chip, 0, 0x00);
  return cart.read(chip, offset) == value;
}

TEST(CartridgePresets, CodesProtectionAndBypassOnTheBus) {
  for (const PresetRow& row : kPresets) {
    SCOPED_TRACE(row.name);
    std::string error;
    auto cart = makePreset(row.name, {}, &error);
    ASSERT_TRUE(cart) << error;
    for (int pos = 0; pos < Cartridge::kPositions; ++pos) {
      SCOPED_TRACE("chip " + std::to_string(pos));
      if (pos >= static_cast<int>(row.chips.size())) {
        EXPECT_EQ(cart->chip(pos), nullptr);
        continue;
      }
      const ChipRow& want = row.chips[pos];
      ASSERT_NE(cart->chip(pos), nullptr);
      const Ident id = identify(*cart, static_cast<unsigned char>(pos));
      EXPECT_EQ(id.manufacturer, want.manufacturer);
      EXPECT_EQ(id.device, want.device);
      EXPECT_EQ(id.further, want.further);
      EXPECT_EQ(cart->chip(pos)->blockCount(), want.blocks);
      EXPECT_EQ(unprotectedBlocks(*cart, static_cast<unsigned char>(pos)), want.unprotected);

      // A save block takes a byte through unlock bypass only where the chip accepts it.
      const int save = *want.unprotected.begin();
      // The offset 0x40 lies past the tag that generated contents put at the start of a save
      // block. For block 6 of a 4M chip this is 0x60040.
      const unsigned int at = cart->chip(pos)->blockBase(save) + 0x40;
      // If the byte were already 0x00, a chip that ignored the program would look as if it had
      // taken it. Writing 0x00 just clears bits, so it suits whatever else the byte holds.
      ASSERT_NE(cart->read(static_cast<unsigned char>(pos), at), 0x00);
      EXPECT_EQ(bypassProgram(*cart, static_cast<unsigned char>(pos), at, 0x00), want.bypass);
    }
  }
}

TEST(CartridgePresets, EveryListedNameBuildsAndUnknownNamesFail) {
  // The two iterators come from separate calls, so presetNames() must return the same container
  // both times.
  std::set<std::string> listed(sim::presetNames().begin(), sim::presetNames().end());
  std::set<std::string> tested;
  for (const PresetRow& row : kPresets) tested.insert(row.name);
  EXPECT_EQ(listed, tested);

  std::string error;
  EXPECT_EQ(makePreset("official-32m", {}, &error), nullptr);
  EXPECT_NE(error.find("official-32m"), std::string::npos);
}

TEST(CartridgeBus, MissingChipReads90AfterAutoselect) {
  auto one = makePreset("official-16m");
  const Ident missing = identify(*one, 1);
  // Nothing answers at position 1, so the reads return the last byte driven there, the 0x90 that
  // ended the command.
  EXPECT_EQ(missing.manufacturer, 0x90);
  EXPECT_EQ(missing.device, 0x90);
  EXPECT_EQ(missing.further, 0x90);

  auto none = makePreset("none");
  for (unsigned char chip : {0, 1}) {
    const Ident id = identify(*none, chip);
    EXPECT_EQ(id.manufacturer, 0x90);
    EXPECT_EQ(id.device, 0x90);
    EXPECT_EQ(id.further, 0x90);
  }
  // The empty bus holds what was last driven on it, not what the other chip drove.
  none->write(0, 0x1234, 0x42);
  EXPECT_EQ(none->read(0, 0), 0x42);
  // Position 1 still holds the 0x90 from its own identify in the loop above; the 0x42 went to
  // position 0.
  EXPECT_EQ(none->read(1, 0), 0x90);
  EXPECT_EQ(none->romSize(), 0u);
  EXPECT_TRUE(none->dump().empty());
}

TEST(CartridgeBus, ChipsAreSelectedSeparately) {
  auto cart = makePreset("flash-2x16m");
  // Taken before chip 0 gets its command, to show afterwards that chip 1 still gives the same
  // array byte.
  const unsigned char chip1Byte = cart->read(1, 0x1234);
  command(*cart, 0, 0x90);
  EXPECT_EQ(cart->read(0, 0), 0x98);
  EXPECT_EQ(cart->read(1, 0x1234), chip1Byte);
  EXPECT_EQ(cart->chip(1)->mode(), sim::FlashMode::Read);
}

TEST(CartridgeContents, GeneratedIsDeterministicWithNameAndSaveTags) {
  auto a = makePreset("official-2x16m");
  auto b = makePreset("official-2x16m");
  const std::vector<unsigned char> image = a->dump();
  ASSERT_EQ(image.size(), 0x400000u);
  EXPECT_EQ(image, b->dump());
  EXPECT_EQ(std::string(image.begin() + 0x24, image.begin() + 0x30), "VANTERRA DEM");
  // The two chips do not hold the same bytes.
  EXPECT_FALSE(std::equal(image.begin() + 0x40, image.begin() + 0x1000, image.begin() + 0x200040));
  // Chip 0's first open block is 32, at 0x1F8000. Chip 1's is block 30, at 0x1E0000 in the chip
  // and 0x200000 + 0x1E0000 = 0x3E0000 in the dump.
  EXPECT_EQ(std::string(image.begin() + 0x1F8000, image.begin() + 0x1F8009), "SAVE 0:32");
  EXPECT_EQ(std::string(image.begin() + 0x3E0000, image.begin() + 0x3E0009), "SAVE 1:30");
  // A save block is not blank.
  EXPECT_NE(image[0x1F9FFF], 0xFF);

  sim::PresetOptions shortName;
  shortName.romName = "PUZZLE";
  const std::vector<unsigned char> named = makePreset("flash-4m", shortName)->dump();
  ASSERT_EQ(named.size(), 0x80000u);
  // The name field is twelve bytes long, and a shorter name is padded with spaces.
  EXPECT_EQ(std::string(named.begin() + 0x24, named.begin() + 0x30), "PUZZLE      ");
}

class CartridgeFiles : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return scratch_.path(name); }
  ScratchDir scratch_;
};

TEST_F(CartridgeFiles, RomImageFillsChip0ThenChip1AndDumpsBack) {
  // Reaches 16 bytes into chip 1; the rest of chip 1 reads erased.
  std::vector<unsigned char> image(0x200010);
  // The term i * 7 repeats after 256 bytes, so the 64 KiB bank number is added to tell banks
  // apart. Offset 0x0F holds 0x69, while 0x20000F, the same place in chip 1, holds 0x69 + 0x20 =
  // 0x89.
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<unsigned char>(i * 7 + (i >> 16));
  const std::string rom = path("in.ngp");
  writeFile(rom, image);

  sim::PresetOptions options;
  options.romFile = rom;
  std::string error;
  auto cart = makePreset("official-2x16m", options, &error);
  ASSERT_TRUE(cart) << error;
  EXPECT_EQ(cart->read(0, 0x1FFFFF), image[0x1FFFFF]);
  EXPECT_EQ(cart->read(1, 0x00000F), image[0x20000F]);
  EXPECT_EQ(cart->read(1, 0x000010), 0xFF);

  // Change one byte through the bus; the dump shows it at its cartridge address.
  command(*cart, 1, 0xA0);
  // This offset is in block 30, which the preset leaves open on chip 1, and past the image, so the
  // cell is 0xFF and can take the zero.
  cart->write(1, 0x1E0000, 0x00);
  // The cell changes when the program ends, so the dump has to wait for that.
  for (int i = 0; i < 1000 && cart->read(1, 0x1E0000) != 0x00; ++i) {
  }
  const std::string out = path("out.ngp");
  ASSERT_TRUE(cart->dumpToFile(out, &error)) << error;
  std::vector<unsigned char> expected = image;
  expected.resize(0x400000, 0xFF);
  expected[0x3E0000] = 0x00;
  EXPECT_EQ(readFile(out), expected);
}

TEST_F(CartridgeFiles, RomImageProblemsAreRefused) {
  const std::string big = path("big.ngp");
  // One byte more than a 4M chip holds.
  writeFile(big, std::vector<unsigned char>(0x80001, 0x00));
  sim::PresetOptions options;
  options.romFile = big;
  std::string error;
  EXPECT_EQ(makePreset("official-4m", options, &error), nullptr);
  EXPECT_NE(error.find("larger"), std::string::npos) << error;

  // Exactly full is fine.
  writeFile(big, std::vector<unsigned char>(0x80000, 0x00));
  auto exact = makePreset("official-4m", options, &error);
  ASSERT_TRUE(exact) << error;
  EXPECT_EQ(exact->dump(), std::vector<unsigned char>(0x80000, 0x00));

  options.romFile = path("missing.ngp");
  // Cleared so that the next check can't pass on the text left by the oversized image.
  error.clear();
  EXPECT_EQ(makePreset("official-4m", options, &error), nullptr);
  EXPECT_NE(error.find("missing.ngp"), std::string::npos) << error;

  options.romFile = big;
  error.clear();
  EXPECT_EQ(makePreset("none", options, &error), nullptr) << "no chip takes any byte";
  EXPECT_FALSE(error.empty());
}

TEST_F(CartridgeFiles, DumpToAnUnwritablePathFails) {
  auto cart = makePreset("official-4m");
  std::string error;
  EXPECT_FALSE(cart->dumpToFile(path("no-such-dir/out.ngp"), &error));
  EXPECT_FALSE(error.empty());
}

TEST(CartridgeOverrides, ProtectAndUnprotectLists) {
  sim::PresetOptions options;
  options.protect = "0:32, 1:5";
  options.unprotect = "0:0,1:34";
  std::string error;
  auto cart = makePreset("official-2x16m", options, &error);
  ASSERT_TRUE(cart) << error;
  // The lists change the preset's own map. Chip 0 starts with 32 and 33 open, loses 32 and gains
  // 0; on chip 1, block 5 was protected already, so just 34 is added.
  EXPECT_EQ(unprotectedBlocks(*cart, 0), (std::set<int>{0, 33}));
  EXPECT_EQ(unprotectedBlocks(*cart, 1), (std::set<int>{30, 31, 34}));

  // Also drops the unprotect list, which names a chip that flash-4m doesn't have.
  options = {};
  options.protect = "0:1";
  cart = makePreset("flash-4m", options, &error);
  ASSERT_TRUE(cart) << error;
  std::set<int> want = allBlocks(11);
  want.erase(1);
  EXPECT_EQ(unprotectedBlocks(*cart, 0), want);
}

TEST(CartridgeOverrides, BadListsAreRefusedWithoutChangingTheMap) {
  // The first three are well formed but name a block past 34, a chip position that doesn't exist
  // and a chip this preset lacks. The others break the chip:block syntax, among them an empty
  // entry and a hexadecimal number.
  const char* bad[] = {"0:35", "2:1",   "1:0", "x",        "0:",   ":3",
                       "0:-1", "0:3:4", "0;3", "0:1,,0:2", "0:0x3"};
  for (const char* list : bad) {
    SCOPED_TRACE(list);
    sim::PresetOptions options;
    options.unprotect = list;
    std::string error;
    EXPECT_EQ(makePreset("official-16m", options, &error), nullptr);
    EXPECT_FALSE(error.empty());

    auto cart = makePreset("official-16m");
    // The good entry in front shows that the whole list is checked before it is applied: block 5
    // must still be protected after the refusal.
    EXPECT_FALSE(cart->setProtection(std::string("0:5,") + list, false, &error));
    EXPECT_EQ(unprotectedBlocks(*cart, 0), (std::set<int>{32, 33}));
  }
}

}  // namespace
