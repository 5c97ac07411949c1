#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cart/cart_report.h"
#include "cart/cart_state.h"
#include "cart/detect.h"
#include "link/packets.h"
#include "support/emulated_cart_test.h"

namespace {

using Lines = std::vector<std::string>;

Lines idLines(int chip, unsigned char manuf, unsigned char device, unsigned char factory) {
  char buf[3][40];
  std::snprintf(buf[0], sizeof buf[0], "  ManufID  = 0x%02X", manuf);
  std::snprintf(buf[1], sizeof buf[1], "  DeviceID = 0x%02X", device);
  std::snprintf(buf[2], sizeof buf[2], "  FactoryProt = 0x%02X", factory);
  return {"Chip #" + std::to_string(chip) + " info:", buf[0], buf[1], buf[2]};
}

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class Detection : public EmulatedCartTest {};

struct InfoCase {
  const char* preset;
  Lines lines;
  unsigned char size0, size1;
};

// Cart Info: one byte behind all four pointers, as the button does it.
TEST_F(Detection, CartInfoForEveryPreset) {
  const Lines name = {"ROM name: 'VANTERRA DEM'"};
  const InfoCase cases[] = {
      {"official-4m", concat({idLines(0, 0x98, 0xAB, 0x81), {"4mbit cart detected."}, name}), 4, 0},
      {"official-8m", concat({idLines(0, 0x98, 0x2C, 0x81), {"8mbit cart detected."}, name}), 8, 0},
      {"official-16m", concat({idLines(0, 0x98, 0x2F, 0x81), {"16mbit cart detected."}, name}), 16,
       0},
      {"official-2x16m",
       concat({idLines(0, 0x98, 0x2F, 0x81),
               idLines(1, 0x98, 0x2F, 0x81),
               {"32mbit cart detected."},
               name}),
       16, 16},
      {"flash-4m", concat({idLines(0, 0x98, 0xAB, 0x85), {"4mbit cart detected."}, name}), 4, 0},
      {"flash-8m", concat({idLines(0, 0x98, 0x2C, 0x85), {"8mbit cart detected."}, name}), 8, 0},
      {"flash-16m", concat({idLines(0, 0x98, 0x2F, 0x85), {"16mbit cart detected."}, name}), 16, 0},
      {"flash-2x16m",
       concat({idLines(0, 0x98, 0x2F, 0x85),
               idLines(1, 0x98, 0x2F, 0x85),
               {"32mbit cart detected."},
               name}),
       16, 16},
      {"flash-2x16m-83",
       concat({idLines(0, 0x98, 0x2F, 0x83),
               idLines(1, 0x98, 0x2F, 0x83),
               {"32mbit cart detected."},
               name}),
       16, 16},
      {"flash-warning",
       concat({idLines(0, 0x98, 0x2F, 0x81),
               idLines(1, 0x92, 0x2F, 0x81),
               {"32mbit cart detected."},
               name}),
       16, 16},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.preset);
    ASSERT_TRUE(insert(c.preset));
    std::memset(G_prot, 0, sizeof G_prot);
    unsigned char shared = 0xEE;
    const int result = checkCart(&shared, &shared, &shared, &shared, false, true);
    EXPECT_EQ(log.lines(), c.lines);
    EXPECT_EQ(G_chipSize[0], c.size0);
    EXPECT_EQ(G_chipSize[1], c.size1);
    const int total = c.size0 + c.size1;
    EXPECT_EQ(shared, total) << "the shared byte ends holding the total size";
    EXPECT_EQ(result, total);
    EXPECT_STREQ(G_cartRomName, "VANTERRA DEM");
    for (int i = 0; i < 2 * BLOCKS_PER_CHIP; ++i)
      ASSERT_EQ(G_prot[i], 1) << "without the protection read every block counts protected";
    if (c.size1 == 0) {
      // An empty position echoes the autoselect command byte.
      EXPECT_EQ(G_manufID[1], 0x90);
      EXPECT_EQ(G_deviceID[1], 0x90);
      EXPECT_EQ(G_factoryProt[1], 0x90);
    }
  }
}

TEST_F(Detection, NoCartridge) {
  ASSERT_TRUE(insert("none"));
  std::memset(G_prot, 0, sizeof G_prot);
  G_chipSize[0] = G_chipSize[1] = 8;
  std::strcpy(G_cartRomName, "EARLIER NAME");
  const bool protection[] = {false, true};
  for (bool readProtection : protection) {
    SCOPED_TRACE(readProtection);
    log.clear();
    unsigned char total = 0xEE, manuf = 0xEE;
    EXPECT_EQ(checkCart(&total, &manuf, nullptr, nullptr, readProtection, true), -1);
    EXPECT_EQ(log.lines(), Lines{"No cart detected!"});
    EXPECT_EQ(total, 0xEE);
    EXPECT_EQ(manuf, 0xEE);
    EXPECT_EQ(G_chipSize[0], 0);
    EXPECT_EQ(G_chipSize[1], 0);
    for (int i = 0; i < 2 * BLOCKS_PER_CHIP; ++i) ASSERT_EQ(G_prot[i], 1);
    EXPECT_STREQ(G_cartRomName, "EARLIER NAME");
  }
  // Nothing is sent to close a chip that never answered.
  emu->bus().record(true);
  unsigned char total = 0;
  checkCart(&total, nullptr, nullptr, nullptr, false, false);
  EXPECT_EQ(emu->bus().writes().size(), 12u) << "reset and autoselect per chip only";
}

// Only all three codes reading 0x90 mean an empty position.
TEST_F(Detection, ChipWithSomeCodesLikeTheEchoIsPresent) {
  const unsigned char codes[][3] = {{0x90, 0x90, 0x81}, {0x90, 0x2C, 0x90}, {0x01, 0x90, 0x90}};
  for (const auto& c : codes) {
    SCOPED_TRACE(testing::Message() << int(c[0]) << " " << int(c[1]) << " " << int(c[2]));
    ASSERT_TRUE(insert("none"));
    sim::FlashConfig config;
    config.sizeMbit = c[1] == 0x2C ? 8 : 16;
    config.manufacturer = c[0];
    config.device = c[1];
    config.furtherCode = c[2];
    emu->cart().setChip(0, std::make_unique<sim::FlashChip>(config));
    unsigned char total = 0;
    EXPECT_EQ(checkCart(&total, nullptr, nullptr, nullptr, false, false), config.sizeMbit);
    EXPECT_EQ(G_chipSize[0], config.sizeMbit);
    EXPECT_EQ(G_chipSize[1], 0);
  }
}

using Cycles = std::vector<BusCycle>;

void append(Cycles& to, const Cycles& more) { to.insert(to.end(), more.begin(), more.end()); }

// A flash command on `chip`: the two unlock writes, then `command` at 0x5555.
Cycles commandCycles(unsigned char chip, unsigned char command) {
  return {busWrite(chip, 0x5555, 0xAA), busWrite(chip, 0x2AAA, 0x55),
          busWrite(chip, 0x5555, command)};
}

// Reset, autoselect, then the reads of the maker, device and protection codes.
Cycles idCycles(unsigned char chip, unsigned char manuf, unsigned char device,
                unsigned char factory) {
  Cycles all = commandCycles(chip, 0xF0);
  append(all, commandCycles(chip, 0x90));
  append(all, {{false, chip, 0, manuf}, {false, chip, 1, device}, {false, chip, 3, factory}});
  return all;
}

// The whole conversation with one chip, in order, and the name read after
// the chip is back in read mode.
TEST_F(Detection, CyclesOfCartInfoOnOneChip) {
  ASSERT_TRUE(insert("official-4m"));
  emu->bus().record(true);
  showCartInfo();
  Cycles want = idCycles(0, 0x98, 0xAB, 0x81);
  append(want, commandCycles(0, 0xF0));
  want.push_back({false, 0, 0, emu->chip(0).peek(0)});
  append(want, idCycles(1, 0x90, 0x90, 0x90));  // no chip 1: the bus echoes the last command
  const char name[] = "VANTERRA DEM";
  for (unsigned int j = 0; j < 12; ++j)
    want.push_back({false, 0, 0x24 + j, static_cast<unsigned char>(name[j])});
  EXPECT_EQ(emu->bus().cycles(), want);
}

TEST_F(Detection, RomNameWithNulInside) {
  ASSERT_TRUE(insert("official-8m"));
  emu->chip(0).poke(0x24 + 4, 0x00);
  emu->chip(0).poke(0x24 + 11, 0xE9);  // not printable: taken as it is
  showCartInfo();
  EXPECT_EQ(log.lines().back(), "ROM name: 'VANT'");
  EXPECT_EQ(std::string(G_cartRomName, sizeof G_cartRomName),
            std::string("VANT\0RRA DE\xE9\0", 13));
}

// A ROM can put any byte in its name: none that moves the cursor, clears the
// screen or rings reaches the log.
TEST_F(Detection, RomNameControlBytesAreEscaped) {
  struct Case {
    const char* name;  // 12 bytes
    const char* shown;
  };
  const Case kCases[] = {
      {"VANTERRA DEM", "VANTERRA DEM"},
      {"LINE\nBREAK\r!", "LINE.BREAK.!"},
      {"\x1B[2JCLEARED!", ".[2JCLEARED!"},
      {"BELLS\a\a\aTEXT", "BELLS...TEXT"},
      {"HIGH\xE9\x90\x7F\x01"
       "BYTE",
       "HIGH....BYTE"},
  };
  ASSERT_TRUE(insert("official-8m"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shown);
    for (unsigned int j = 0; j < 12; ++j)
      emu->chip(0).poke(0x24 + j, static_cast<unsigned char>(c.name[j]));
    log.clear();
    showCartInfo();
    EXPECT_EQ(log.lines().back(), std::string("ROM name: '") + c.shown + "'");
    EXPECT_EQ(std::string(G_cartRomName), c.name);  // kept as read, for the file name
  }
}

TEST_F(Detection, OnlyChip1AnswersNameStillFromChip0) {
  ASSERT_TRUE(insert("flash-2x16m"));
  emu->cart().setChip(0, nullptr);
  emu->bus().record(true);
  showCartInfo();
  EXPECT_EQ(log.lines(), concat({idLines(1, 0x98, 0x2F, 0x85),
                                 {"16mbit cart detected."},
                                 {"ROM name: '............'"}}));
  EXPECT_EQ(G_chipSize[0], 0);
  EXPECT_EQ(G_chipSize[1], 16);
  const std::vector<BusCycle> reads = emu->bus().reads();
  ASSERT_GE(reads.size(), 12u);
  for (size_t j = 0; j < 12; ++j) {
    const BusCycle& r = reads[reads.size() - 12 + j];
    EXPECT_EQ(r.chip, 0);
    EXPECT_EQ(r.offset, 0x24 + j);
  }
}

// The lines a detection report makes itself, as opposed to the transfer
// layer's lines about a failure.
bool isReportLine(const std::string& line) {
  for (const char* head : {"Chip #", "  ManufID", "  DeviceID", "  FactoryProt", " Block ",
                           "ROM name:", "No cart detected!"})
    if (line.rfind(head, 0) == 0) return true;
  return line.find("mbit cart detected.") != std::string::npos;
}

Lines reportLines(const Lines& all) {
  Lines out;
  for (const std::string& line : all)
    if (isReportLine(line)) out.push_back(line);
  return out;
}

struct DetectionFault {
  const char* what;
  bool protection;  // Protected Blocks, else Cart Info
  sim::Fault fault;
};

sim::Fault strike(sim::FaultKind kind, int opcode, int skip, int arg = 0) {
  return sim::Fault{kind, opcode, skip, 1, arg, 0};
}

// A failed read yields 0, which would pass for a code, a size, a name byte
// or "Unprotected". Struck anywhere in either report, detection keeps only
// the lines a fault-free run prints up to there, names the failure and
// leaves the state of no cartridge, so nothing acts on what it heard.
TEST_F(Detection, FailedExchangeEndsTheReportWithoutMadeUpLines) {
  using K = sim::FaultKind;
  // Cart Info reads 3 codes and a closing byte per chip, then 12 name bytes;
  // Protected Blocks reads 3 codes, 35 blocks and a closing byte per chip.
  const DetectionFault cases[] = {
      {"chip 0 manufacturer code", false, strike(K::FailResult, OP_READ, 0)},
      {"chip 0 device code silent", false, strike(K::Silence, OP_READ, 1)},
      {"chip 1 manufacturer code", false, strike(K::FailResult, OP_READ, 4)},
      {"chip 1 closing read", false, strike(K::FailResult, OP_READ, 7)},
      {"first name byte", false, strike(K::FailResult, OP_READ, 8)},
      {"last name byte short", false, strike(K::ShortReply, OP_READ, 19, 10)},
      {"chip 0 autoselect cycle", false, strike(K::FailResult, OP_WRITE, 3)},
      {"chip 1 autoselect cycle", false, strike(K::FailResult, OP_WRITE, 14)},
      {"chip 0 block 0", true, strike(K::FailResult, OP_READ, 3)},
      {"chip 0 block 17", true, strike(K::FailResult, OP_READ, 20)},
      {"chip 0 block 34 silent", true, strike(K::Silence, OP_READ, 37)},
      {"chip 0 closing read", true, strike(K::FailResult, OP_READ, 38)},
      {"chip 1 block 3", true, strike(K::FailResult, OP_READ, 45)},
      {"chip 1 closing cycle", true, strike(K::FailResult, OP_WRITE, 17)},
  };
  for (const DetectionFault& c : cases) {
    SCOPED_TRACE(c.what);
    const auto report = c.protection ? showProtectedBlocks : showCartInfo;
    ASSERT_TRUE(insert("official-2x16m"));
    report();
    const Lines good = log.lines();
    log.clear();
    emu->linker().addFault(c.fault);
    report();
    const Lines all = log.lines();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "Cart detection failed: the linker did not answer every request.");
    const Lines shown = reportLines(all);
    ASSERT_LE(shown.size(), good.size());
    EXPECT_EQ(shown, Lines(good.begin(), good.begin() + static_cast<long>(shown.size())));
    EXPECT_EQ(G_chipSize[0] + G_chipSize[1], 0);
    for (int i = 0; i < 2 * BLOCKS_PER_CHIP; ++i) ASSERT_EQ(G_prot[i], 1) << "entry " << i;
    EXPECT_STREQ(G_cartRomName, "");
  }
}

// The operations' own result for a failed detection, with `totalMbit` left
// alone as when no cartridge answers.
TEST_F(Detection, FailedDetectionResult) {
  ASSERT_TRUE(insert("official-4m"));
  emu->linker().addFault(strike(sim::FaultKind::FailResult, OP_READ, 1));
  unsigned char total = 0xEE;
  EXPECT_EQ(checkCart(&total, nullptr, nullptr, nullptr, true, false), CART_DETECTION_FAILED);
  EXPECT_EQ(total, 0xEE);
}

// " Block %02d (0x%06X) %s" lines for one chip.
Lines blockLines(int chip, const std::vector<unsigned int>& offsets,
                 const std::set<int>& unprotected) {
  Lines lines = {"Chip #" + std::to_string(chip) + " block protection:"};
  for (size_t b = 0; b < offsets.size(); ++b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " Block %02d (0x%06X) %s", int(b), offsets[b],
                  unprotected.count(int(b)) ? "Unprotected" : "Protected");
    lines.push_back(buf);
  }
  return lines;
}

// Chip offsets of the blocks: 64 KiB ones, then 32, 8, 8 and 16 KiB.
std::vector<unsigned int> layout(unsigned int mainBlocks) {
  std::vector<unsigned int> offsets;
  for (unsigned int b = 0; b < mainBlocks; ++b) offsets.push_back(b * 0x10000);
  const unsigned int top = mainBlocks * 0x10000;
  for (unsigned int rel : {0x0u, 0x8000u, 0xA000u, 0xC000u}) offsets.push_back(top + rel);
  return offsets;
}

std::set<int> allBlocks() {
  std::set<int> all;
  for (int b = 0; b < BLOCKS_PER_CHIP; ++b) all.insert(b);
  return all;
}

TEST_F(Detection, ProtectedBlocksOfOneEightMbitChip) {
  ASSERT_TRUE(insert("official-8m"));
  std::memset(G_prot, 0x55, sizeof G_prot);
  showProtectedBlocks();
  const Lines want = {
      "Chip #0 block protection:",        " Block 00 (0x000000) Protected",
      " Block 01 (0x010000) Protected",   " Block 02 (0x020000) Protected",
      " Block 03 (0x030000) Protected",   " Block 04 (0x040000) Protected",
      " Block 05 (0x050000) Protected",   " Block 06 (0x060000) Protected",
      " Block 07 (0x070000) Protected",   " Block 08 (0x080000) Protected",
      " Block 09 (0x090000) Protected",   " Block 10 (0x0A0000) Protected",
      " Block 11 (0x0B0000) Protected",   " Block 12 (0x0C0000) Protected",
      " Block 13 (0x0D0000) Protected",   " Block 14 (0x0E0000) Unprotected",
      " Block 15 (0x0F0000) Protected",   " Block 16 (0x0F8000) Unprotected",
      " Block 17 (0x0FA000) Unprotected", " Block 18 (0x0FC000) Protected",
  };
  EXPECT_EQ(log.lines(), want) << "no size line and no ROM name follow";
  for (int b = 0; b < 2 * BLOCKS_PER_CHIP; ++b) {
    const bool unprotectedSave = b == 14 || b == 16 || b == 17;
    EXPECT_EQ(G_prot[b], unprotectedSave ? 0 : 1) << "entry " << b;
  }
  EXPECT_EQ(G_chipSize[0], 8);
  EXPECT_EQ(G_cartRomName[0], 0) << "the name is not read with the protection map";
}

struct ProtCase {
  const char* preset;
  Lines lines;
};

TEST_F(Detection, ProtectedBlocksForOtherPresets) {
  const ProtCase cases[] = {
      {"official-4m", blockLines(0, layout(7), {6})},
      {"official-16m", blockLines(0, layout(31), {32, 33})},
      {"official-2x16m",
       concat({blockLines(0, layout(31), {32, 33}), blockLines(1, layout(31), {30, 31})})},
      {"flash-2x16m",
       concat({blockLines(0, layout(31), allBlocks()), blockLines(1, layout(31), allBlocks())})},
  };
  for (const ProtCase& c : cases) {
    SCOPED_TRACE(c.preset);
    ASSERT_TRUE(insert(c.preset));
    showProtectedBlocks();
    EXPECT_EQ(log.lines(), c.lines);
  }
  // The last block line of each 16 Mbit chip, offsets restarting for chip 1.
  EXPECT_TRUE(log.containsRun({" Block 34 (0x1FC000) Unprotected",
                               "Chip #1 block protection:", " Block 00 (0x000000) Unprotected"}));
  EXPECT_EQ(log.lines().size(), 2u * (1 + 35));
}

// Protection read without printing (how Verify ROM and the save-game
// operations call it), then Cart Info: the map goes back to all protected.
TEST_F(Detection, QuietProtectionReadThenCartInfoResetsMap) {
  ASSERT_TRUE(insert("flash-8m"));
  unsigned char total = 0;
  EXPECT_EQ(checkCart(&total, nullptr, nullptr, nullptr, true, false), 8);
  EXPECT_EQ(total, 8);
  EXPECT_TRUE(log.lines().empty());
  for (int b = 0; b < 2 * BLOCKS_PER_CHIP; ++b)
    EXPECT_EQ(G_prot[b], b < 19 ? 0 : 1) << "entry " << b << ": blocks not read stay 1";
  showCartInfo();
  for (int b = 0; b < 2 * BLOCKS_PER_CHIP; ++b) ASSERT_EQ(G_prot[b], 1) << "entry " << b;
}

// A detection leaves every chip in read mode, even after the protection read.
TEST_F(Detection, ChipsLeftInReadMode) {
  ASSERT_TRUE(insert("official-2x16m"));
  showProtectedBlocks();
  EXPECT_EQ(emu->chip(0).mode(), sim::FlashMode::Read);
  EXPECT_EQ(emu->chip(1).mode(), sim::FlashMode::Read);
}

}  // namespace
