// The emulated flash chip against the datasheet behaviours of the command set:
// each row is a run of bus cycles and what the reads must show.
#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/flash_chip.h"

namespace {

using sim::FlashChip;
using sim::FlashConfig;
using sim::FlashMode;

// Write, Read and Status are bus cycles and use up busy time. Cell and Mode look at the chip from
// outside, so they can stand between cycles without changing what follows.
enum class Kind { Write, Read, Status, Cell, Mode };

// One step of a row. The defaults let the helpers below fill in just the leading members; the mask
// and toggles count for Status alone, and mode for Mode alone.
struct Op {
  Kind kind;
  unsigned int addr = 0;
  unsigned int value = 0;
  unsigned int mask = 0xFF;
  unsigned int toggles = 0;  // Status: bits that must differ from the previous status read
  FlashMode mode = FlashMode::Read;
};

Op W(unsigned int a, unsigned int v) { return {Kind::Write, a, v}; }
Op R(unsigned int a, unsigned int v) { return {Kind::Read, a, v}; }
// A read while busy: (read & mask) == value, DQ6 (and any further `toggles`)
// flipped since the previous status read of the same run.
Op S(unsigned int a, unsigned int v, unsigned int mask, unsigned int toggles = 0x40) {
  // DQ6 is left out of the masks, as its level depends on how many reads came before. It is tested
  // by its change instead, which needs a previous status read, so the first S of a run checks the
  // masked bits alone.
  return {Kind::Status, a, v, mask, toggles};
}
Op C(unsigned int a, unsigned int v) { return {Kind::Cell, a, v}; }  // raw cell, no bus cycle
Op M(FlashMode m) {
  Op op{Kind::Mode};
  op.mode = m;
  return op;
}

using Ops = std::vector<Op>;
// Joins the parts into one flat list, so rows can mix whole commands with single steps.
Ops seq(std::initializer_list<Ops> parts) {
  Ops all;
  for (const Ops& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Ops cmd(unsigned int c) { return {W(0x5555, 0xAA), W(0x2AAA, 0x55), W(0x5555, c)}; }
// Six cycles: the setup command 0x80, a second unlock pair, and the final byte. A block erase ends
// with 0x30 at an address inside the block, a chip erase with 0x10 at 0x5555.
Ops eraseCmd(unsigned int addr, unsigned int c) {
  return seq({cmd(0x80), {W(0x5555, 0xAA), W(0x2AAA, 0x55), W(addr, c)}});
}
Ops chipErase() { return eraseCmd(0x5555, 0x10); }
Ops repeat(int n, const Op& op) { return Ops(static_cast<std::size_t>(n), op); }

// Status masks: program shows DQ7 (complement of the data) and DQ5; erase
// shows DQ7 = 0 and DQ3 = 1.
constexpr unsigned int kProg = 0xA0;
// With this mask an erase shows 0x08. Under kProg, data 0x12 shows 0x80 while busy, because its
// bit 7 is 0, and 0xA0 once DQ5 reports a failure.
constexpr unsigned int kErase = 0x88;

// One table row, run on a fresh chip. The name also becomes the test's name, so it must still be
// unique after caseName has replaced its punctuation.
struct Case {
  const char* name;
  int sizeMbit;
  bool bypass;
  std::vector<int> protectedBlocks;
  Ops ops;
};

// Cells the rows rely on; everything else reads 0xFF.
void fill(FlashChip& chip) {
  // The last four addresses lie around block 32 of a 16M chip: the end of block 31, the first and
  // last byte of 32, and the start of 33. An erase that runs over an edge shows there. The same
  // cells are poked on 4M and 8M chips too, so poke has to accept addresses past their end.
  chip.poke(0x000000, 0x3C);
  chip.poke(0x000100, 0x0F);
  chip.poke(0x001234, 0x5A);
  chip.poke(0x010000, 0x11);
  chip.poke(0x1F7FFF, 0x77);
  chip.poke(0x1F8000, 0x12);
  chip.poke(0x1F9FFF, 0x34);
  chip.poke(0x1FA000, 0x56);
}

// Defined before kCases, which copies it; within one source file such objects are initialised from
// top to bottom.
const std::vector<int> kAllBut32And33 = [] {
  std::vector<int> v;
  for (int b = 0; b < 35; ++b)
    if (b != 32 && b != 33) v.push_back(b);
  return v;
}();
const std::vector<int> kAll16 = [] {
  std::vector<int> v;
  for (int b = 0; b < 35; ++b) v.push_back(b);
  return v;
}();

// The counts of S steps follow the timing set in the test body: 3 status cycles for a program or
// block erase, 5 for a chip erase, 2 when protection refuses the operation. A write to a busy chip
// uses up one of them. Programming can just clear bits: 0x33 over 0x0F leaves 0x0F & 0x33 = 0x03
// and hangs, as bits 4 and 5 would have to rise. Unlock addresses are compared in their low 15
// bits, so 0x1DD555 & 0x7FFF = 0x5555 matches.
const std::vector<Case> kCases = {
    {"read array", 16, true, {}, {R(0x1234, 0x5A), R(0x5555, 0xFF), M(FlashMode::Read)}},
    {"addresses past the chip wrap",
     4,
     true,
     {},
     seq({{R(0x81234, 0x5A), R(0x181234, 0x5A), R(0x1FFFFF, 0xFF)},
          // the program lands at 0x2000, one chip size below
          {W(0xD555, 0xAA), W(0xAAAA, 0x55), W(0x5555, 0xA0), W(0x82000, 0x42)},
          repeat(3, S(0x2000, 0x80, kProg)),
          {R(0x2000, 0x42), C(0x2000, 0x42)}})},

    // Autoselect
    {"autoselect codes 16M",
     16,
     true,
     {1, 32, 34},
     seq({cmd(0x90),
          {R(0, 0x98), R(1, 0x2F), R(3, 0x81), R(0x000002, 0x00), R(0x010002, 0x01),
           R(0x020002, 0x00), R(0x1F0002, 0x00), R(0x1F8002, 0x01), R(0x1FA002, 0x00),
           R(0x1FC002, 0x01), R(0x1FFFF2, 0x00), R(0x24, 0x00), M(FlashMode::Autoselect)}})},
    {"autoselect codes 8M",
     8,
     true,
     {17},
     seq({cmd(0x90),
          {R(0, 0x98), R(1, 0x2C), R(3, 0x81), R(0xF8002, 0x00), R(0xFA002, 0x01),
           R(0xFC002, 0x00)}})},
    {"autoselect codes 4M",
     4,
     true,
     {6, 10},
     seq({cmd(0x90),
          {R(0, 0x98), R(1, 0xAB), R(3, 0x81), R(0x60002, 0x01), R(0x70002, 0x00),
           R(0x7C002, 0x01)}})},
    {"unlock decodes 15 address bits",
     16,
     true,
     {},
     {W(0x1DD555, 0xAA), W(0x12AAA, 0x55), W(0x0D555, 0x90), R(0, 0x98), M(FlashMode::Autoselect)}},
    {"unlock at a wrong address is no command",
     16,
     true,
     {},
     {W(0x5554, 0xAA), W(0x2AAA, 0x55), W(0x5555, 0x90), R(0, 0x3C), M(FlashMode::Read)}},
    {"reset sequence leaves autoselect",
     16,
     true,
     {},
     seq({cmd(0x90), cmd(0xF0), {R(0, 0x3C), R(1, 0xFF), M(FlashMode::Read)}})},
    {"bare F0 leaves autoselect",
     16,
     true,
     {},
     seq({cmd(0x90), {W(0x1234, 0xF0), R(0, 0x3C), M(FlashMode::Read)}})},
    {"reset in the middle of the unlock cycles",
     16,
     true,
     {},
     {W(0x5555, 0xAA), W(0x1234, 0xF0), W(0x2AAA, 0x55), W(0x5555, 0x90), R(0, 0x3C),
      M(FlashMode::Read)}},
    {"unknown sequence in autoselect returns to read",
     16,
     true,
     {},
     seq({cmd(0x90), {W(0x5555, 0xAA), W(0x5555, 0x55), R(0, 0x3C), M(FlashMode::Read)}})},

    // Byte program
    {"program shows DQ7 complement, DQ6 toggling, then the data",
     16,
     true,
     {},
     seq({cmd(0xA0),
          {W(0x4000, 0x12), M(FlashMode::Programming), C(0x4000, 0xFF)},
          repeat(3, S(0x4000, 0x80, kProg)),
          {R(0x4000, 0x12), M(FlashMode::Read), C(0x4000, 0x12)}})},
    {"program with data bit 7 set shows DQ7 0",
     16,
     true,
     {},
     seq({cmd(0xA0), {W(0x4000, 0x93)}, repeat(3, S(0x4000, 0x00, kProg)), {R(0x4000, 0x93)}})},
    {"program clears bits",
     16,
     true,
     {},
     seq({cmd(0xA0), {W(0x100, 0x0C)}, repeat(3, S(0x100, 0x80, kProg)), {R(0x100, 0x0C)}})},
    {"program of F0 is data, not a reset",
     16,
     true,
     {},
     seq({cmd(0xA0), {W(0x4000, 0xF0)}, repeat(3, S(0x4000, 0x00, kProg)), {R(0x4000, 0xF0)}})},
    {"a 1 over a 0 hangs with DQ5 until reset",
     16,
     true,
     {},
     seq({cmd(0xA0),
          {W(0x100, 0x33)},
          repeat(3, S(0x100, 0x80, kProg)),
          repeat(4, S(0x100, 0xA0, kProg)),
          // commands other than reset are ignored while it hangs
          cmd(0x90),
          {S(0x100, 0xA0, kProg), M(FlashMode::ProgramFailed)},
          // the zeros of the data were programmed
          {C(0x100, 0x03), W(0, 0xF0), R(0x100, 0x03), M(FlashMode::Read)}})},
    {"the reset sequence ends a failed program",
     16,
     true,
     {},
     seq({cmd(0xA0),
          {W(0x100, 0xF0)},
          repeat(4, S(0x100, 0x00, 0x80)),
          cmd(0xF0),
          {R(0x100, 0x00), M(FlashMode::Read)}})},
    {"writes while programming are ignored",
     16,
     true,
     {},
     // each lost write still takes a bus cycle of the program's time
     seq({cmd(0xA0),
          {W(0x4000, 0x00), W(0, 0xF0)},
          repeat(2, S(0x4000, 0x80, kProg)),
          {R(0x4000, 0x00), M(FlashMode::Read)}})},
    {"a cycle that arrives once the program is done is taken",
     16,
     true,
     {},
     seq({cmd(0xA0), {W(0x4000, 0x00), W(0, 0xF0), W(0, 0xF0), W(0, 0xF0), M(FlashMode::Read)}})},
    {"program in a protected block changes nothing",
     16,
     true,
     {0},
     seq({cmd(0xA0),
          {W(0x1234, 0x00)},
          repeat(2, S(0x1234, 0x80, kProg)),
          {R(0x1234, 0x5A), M(FlashMode::Read)}})},
    {"program from autoselect ends in read mode",
     16,
     true,
     {},
     seq({cmd(0x90),
          cmd(0xA0),
          {W(0x4000, 0x21)},
          repeat(3, S(0x4000, 0x80, kProg)),
          {R(0x4000, 0x21), R(0, 0x3C)}})},

    // Erase
    {"chip erase: busy with DQ7 0, then 0xFF",
     16,
     true,
     {},
     seq({chipErase(),
          {M(FlashMode::Erasing), C(0x1234, 0x5A)},
          repeat(5, S(0, 0x08, kErase)),
          {R(0, 0xFF), R(0x1234, 0xFF), R(0x1FA000, 0xFF), M(FlashMode::Read)}})},
    {"DQ2 toggles inside an erasing block, not outside",
     16,
     true,
     {0},
     seq({chipErase(), repeat(2, S(0x10000, 0x08, kErase, 0x44)), repeat(2, S(0x0, 0x08, 0x8C))})},
    {"chip erase leaves protected blocks",
     16,
     true,
     {0, 31},
     seq({chipErase(),
          repeat(5, S(0x10000, 0x08, kErase)),
          {R(0, 0x3C), R(0x1234, 0x5A), R(0x10000, 0xFF), R(0x1F7FFF, 0x77), R(0x1F8000, 0xFF)}})},
    {"chip erase of an all-protected chip: short busy, unchanged", 16, true, kAll16,
     seq({chipErase(),
          repeat(2, S(0, 0x08, kErase)),
          {R(0, 0x3C), R(0x1F8000, 0x12), M(FlashMode::Read)}})},
    {"block erase by any offset in the block",
     16,
     true,
     {},
     seq({eraseCmd(0x1F9123, 0x30),
          repeat(3, S(0x1F9123, 0x08, kErase)),
          {R(0x1F8000, 0xFF), R(0x1F9FFF, 0xFF), R(0x1F7FFF, 0x77), R(0x1FA000, 0x56),
           R(0x1234, 0x5A)}})},
    {"block erase of a protected block: short busy, unchanged", 16, true, kAllBut32And33,
     seq({eraseCmd(0x1234, 0x30),
          repeat(2, S(0x1234, 0x08, kErase)),
          {R(0x1234, 0x5A), M(FlashMode::Read)}})},
    {"block erase with a wrapped address",
     8,
     true,
     {},
     seq({eraseCmd(0x110000, 0x30),
          repeat(3, S(0x10000, 0x08, kErase)),
          {R(0x10000, 0xFF), R(0x1234, 0x5A)}})},
    {"reset during an erase is ignored",
     16,
     true,
     {},
     seq({chipErase(), {W(0, 0xF0)}, repeat(4, S(0, 0x08, kErase)), {R(0x1234, 0xFF)}})},
    {"erase with a wrong sixth cycle is no command",
     16,
     true,
     {},
     seq({eraseCmd(0x5555, 0x20), {R(0x1234, 0x5A), M(FlashMode::Read)}})},
    {"reset after the erase setup cancels it",
     16,
     true,
     {},
     seq({cmd(0x80), {W(0, 0xF0)}, cmd(0x10), {R(0x1234, 0x5A), M(FlashMode::Read)}})},

    // Unlock bypass
    {"bypass programs with two cycles until bypass reset",
     16,
     true,
     {},
     seq({cmd(0x20),
          {M(FlashMode::Bypass), R(0x1234, 0x5A), W(0, 0xA0), W(0x300, 0x44)},
          repeat(3, S(0x300, 0x80, kProg)),
          {R(0x300, 0x44), M(FlashMode::Bypass), W(0, 0xA0), W(0x301, 0x55)},
          repeat(3, S(0x301, 0x80, kProg)),
          {R(0x301, 0x55), W(0, 0x90), W(0, 0x00), M(FlashMode::Read), W(0, 0xA0), W(0x302, 0x00),
           R(0x302, 0xFF)}})},
    {"in bypass other commands are ignored",
     16,
     true,
     {},
     seq({cmd(0x20),
          cmd(0xF0),
          cmd(0x90),
          {W(0, 0xF0), R(0, 0x3C), M(FlashMode::Bypass)},
          // 90 followed by anything but 00 stays in bypass
          {W(0, 0x90), W(0, 0x01), M(FlashMode::Bypass), W(0, 0xA0), W(0x300, 0x00)},
          repeat(3, S(0x300, 0x80, kProg)),
          {R(0x300, 0x00), M(FlashMode::Bypass)}})},
    {"bypass program in a protected block changes nothing",
     16,
     true,
     {0},
     seq({cmd(0x20),
          {W(0, 0xA0), W(0x1234, 0x00)},
          repeat(2, S(0x1234, 0x80, kProg)),
          {R(0x1234, 0x5A), M(FlashMode::Bypass)}})},
    {"a failed bypass program hangs until reset, then read mode",
     16,
     true,
     {},
     seq({cmd(0x20),
          {W(0, 0xA0), W(0x100, 0xF3)},
          repeat(4, S(0x100, 0x00, 0x80)),
          {W(0, 0xF0), M(FlashMode::Read), R(0x100, 0x03)}})},
    {"a chip without bypass ignores it",
     16,
     false,
     {},
     seq({cmd(0x20),
          {M(FlashMode::Read), W(0, 0xA0), W(0x300, 0x44), R(0x300, 0xFF), C(0x300, 0xFF),
           W(0, 0x90), W(0, 0x00), R(0, 0x3C), M(FlashMode::Read)}})},
};

class FlashChipTable : public ::testing::TestWithParam<Case> {};

TEST_P(FlashChipTable, ReadsFollowTheCommandSet) {
  const Case& c = GetParam();
  FlashConfig config;
  config.sizeMbit = c.sizeMbit;
  config.acceptsBypass = c.bypass;
  // Short busy times, so that a row can spell out each status read. Changing a number here means
  // changing the repeat counts in the table.
  config.timing = {3, 3, 5, 2};
  FlashChip chip(config);
  fill(chip);
  for (int b : c.protectedBlocks) chip.setProtected(b, true);

  // Below zero means there is no earlier status read to compare with. A write or a plain read sets
  // it back, so toggling is checked within an unbroken run; Cell and Mode steps leave it alone.
  int lastStatus = -1;
  for (std::size_t i = 0; i < c.ops.size(); ++i) {
    const Op& op = c.ops[i];
    SCOPED_TRACE("op " + std::to_string(i));
    switch (op.kind) {
      case Kind::Write:
        chip.write(op.addr, static_cast<unsigned char>(op.value));
        lastStatus = -1;
        break;
      case Kind::Read:
        // The whole byte must match. After a run of S steps this also proves that the chip is done
        // at exactly this cycle, since a status byte would differ.
        EXPECT_EQ(chip.read(op.addr), op.value);
        lastStatus = -1;
        break;
      case Kind::Status: {
        const int got = chip.read(op.addr);
        EXPECT_EQ(got & op.mask, op.value) << "read 0x" << std::hex << got;
        if (lastStatus >= 0) {
          // The XOR has a 1 where a bit changed. With toggles 0x44 both DQ6 and DQ2 must change,
          // as from 0x08 to 0x4C; other changes are ignored here and left to the mask.
          EXPECT_EQ((got ^ lastStatus) & op.toggles, op.toggles) << "read 0x" << std::hex << got;
        }
        lastStatus = got;
        break;
      }
      case Kind::Cell: EXPECT_EQ(chip.peek(op.addr), op.value); break;
      case Kind::Mode:
        // Compared by name so that a failure prints the modes in words.
        EXPECT_STREQ(sim::flashModeName(chip.mode()), sim::flashModeName(op.mode));
        break;
    }
  }
}

// GoogleTest accepts letters, digits and underscores in parameter names, so "read array" becomes
// read_array. Names that differ just in punctuation would collide.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Sequences, FlashChipTable, ::testing::ValuesIn(kCases), caseName);

// ---- layout -----------------------------------------------------------------

TEST(FlashChipLayout, TopBootBlocks) {
  struct Row {
    int mbit, blocks, block;
    unsigned int base, size;
  };
  // The top 64 KiB are split into 32, 8, 8 and 16 KiB, and the rest is in 64 KiB blocks. That
  // gives 7 + 4 = 11 blocks for 4M, 15 + 4 = 19 for 8M and 31 + 4 = 35 for 16M.
  const Row rows[] = {
      {4, 11, 0, 0x00000, 0x10000},   {4, 11, 6, 0x60000, 0x10000},
      {4, 11, 7, 0x70000, 0x8000},    {4, 11, 8, 0x78000, 0x2000},
      {4, 11, 9, 0x7A000, 0x2000},    {4, 11, 10, 0x7C000, 0x4000},
      {8, 19, 14, 0xE0000, 0x10000},  {8, 19, 15, 0xF0000, 0x8000},
      {8, 19, 18, 0xFC000, 0x4000},   {16, 35, 30, 0x1E0000, 0x10000},
      {16, 35, 31, 0x1F0000, 0x8000}, {16, 35, 32, 0x1F8000, 0x2000},
      {16, 35, 33, 0x1FA000, 0x2000}, {16, 35, 34, 0x1FC000, 0x4000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.mbit) + "M block " + std::to_string(r.block));
    FlashConfig config;
    config.sizeMbit = r.mbit;
    const FlashChip chip(config);
    EXPECT_EQ(chip.blockCount(), r.blocks);
    // One Mbit is 1 << 17 bytes, so 4 gives 0x80000.
    EXPECT_EQ(chip.sizeBytes(), static_cast<unsigned int>(r.mbit) << 17);
    EXPECT_EQ(chip.blockBase(r.block), r.base);
    EXPECT_EQ(chip.blockSize(r.block), r.size);
    EXPECT_EQ(chip.blockOf(r.base), r.block);
    // The last byte of the block, to catch an edge that is off by one. For block 10 of a 4M chip
    // it is 0x7C000 + 0x4000 - 1 = 0x7FFFF.
    EXPECT_EQ(chip.blockOf(r.base + r.size - 1), r.block);
  }
}

TEST(FlashChipLayout, RejectsOtherSizes) {
  FlashConfig config;
  config.sizeMbit = 32;
  // The braces matter: with parentheses the statement would declare a variable called config and
  // not build a chip from it.
  EXPECT_THROW(FlashChip{config}, std::invalid_argument);
}

// ---- configuration and counters ------------------------------------------------

TEST(FlashChip, ConfiguredCodesAndDefaultDeviceCodes) {
  FlashConfig config;
  config.sizeMbit = 8;
  config.manufacturer = 0x92;
  config.furtherCode = 0x85;
  FlashChip chip(config);
  // No device code was set, so the chip takes the one that goes with its size.
  EXPECT_EQ(chip.deviceCode(), 0x2C);
  // Changed after the first chip was built, which must keep answering 0x2C.
  config.device = 0x77;
  FlashChip custom(config);
  for (FlashChip* c : {&chip, &custom}) {
    for (const Op& op : cmd(0x90)) c->write(op.addr, static_cast<unsigned char>(op.value));
  }
  EXPECT_EQ(chip.read(0), 0x92);
  EXPECT_EQ(chip.read(1), 0x2C);
  EXPECT_EQ(chip.read(3), 0x85);
  EXPECT_EQ(custom.read(1), 0x77);
}

// Sends each step as a write of its address and value, whatever its kind. A status step passed in
// here is thus a write too; a busy chip ignores its value, but it still spends one cycle of the
// busy time. The power loss tests let time pass that way.
void run(FlashChip& chip, const Ops& ops) {
  for (const Op& op : ops) chip.write(op.addr, static_cast<unsigned char>(op.value));
}
// Polls like a host would, with a bound: the reads it took until the chip was idle.
int pollUntilIdle(FlashChip& chip, unsigned int addr) {
  int reads = 0;
  // Watches the mode and not the status bits, so a program that has failed ends the loop as well,
  // and an idle chip returns 0 reads.
  while (chip.mode() == FlashMode::Programming || chip.mode() == FlashMode::Erasing) {
    chip.read(addr);
    if (++reads > 100000) break;
  }
  return reads;
}

TEST(FlashChip, CountsWhatItDid) {
  FlashConfig config;
  config.sizeMbit = 4;
  FlashChip chip(config);
  // Block 10 is the top 16 KiB of a 4M chip, from 0x7C000. The program aimed there below must
  // count as refused and not as a program.
  chip.setProtected(10, true);

  run(chip, seq({cmd(0xA0), {W(0x10, 0x00)}}));
  pollUntilIdle(chip, 0x10);
  run(chip, seq({cmd(0xA0), {W(0x7C000, 0x00)}}));  // protected
  pollUntilIdle(chip, 0);
  run(chip, eraseCmd(0x12345, 0x30));
  pollUntilIdle(chip, 0);
  run(chip, chipErase());
  pollUntilIdle(chip, 0);
  // The chip erase has set this cell back to 0xFF. It must be programmed to 0x00 again, or the
  // next program would find nothing to fail on.
  run(chip, seq({cmd(0xA0), {W(0x10, 0x00)}}));
  pollUntilIdle(chip, 0x10);
  run(chip, seq({cmd(0xA0), {W(0x10, 0x01)}}));  // asks a 0 to become 1
  chip.read(0x10);

  const sim::FlashCounters& n = chip.counters();
  EXPECT_EQ(n.programs, 2);
  EXPECT_EQ(n.failedPrograms, 1);
  // Just the program at 0x7C000. The chip erase passes over the protected block without counting
  // as refused.
  EXPECT_EQ(n.refused, 1);
  EXPECT_EQ(n.blockErases, 1);
  EXPECT_EQ(n.chipErases, 1);
  // Address 0x12345 is in block 1, so that block was erased once by itself and once with the chip.
  // Block 0 saw the chip erase alone, and the protected block 10 neither.
  EXPECT_EQ(chip.erasesOfBlock(1), 2);
  EXPECT_EQ(chip.erasesOfBlock(0), 1);
  EXPECT_EQ(chip.erasesOfBlock(10), 0);
  EXPECT_GT(n.statusReads, 0);
}

TEST(FlashChip, DefaultTimingTakesLongerForBiggerOperations) {
  // Hosts bound their polls: the defaults must finish, and an erase must be
  // visible as busy for a while so that status polling is exercised.
  FlashChip chip(FlashConfig{});
  run(chip, seq({cmd(0xA0), {W(0x10, 0x00)}}));
  const int program = pollUntilIdle(chip, 0x10);
  run(chip, eraseCmd(0, 0x30));
  const int block = pollUntilIdle(chip, 0);
  run(chip, chipErase());
  const int whole = pollUntilIdle(chip, 0);
  EXPECT_GE(program, 1);
  EXPECT_GT(block, program);
  EXPECT_GT(whole, block);
  // pollUntilIdle gives up with 100001, so a smaller count shows that the erase really finished.
  EXPECT_LT(whole, 100000);
}

TEST(FlashChip, ZeroBusyTimeCompletesAtOnce) {
  FlashConfig config;
  config.timing = {0, 0, 0, 0};
  FlashChip chip(config);
  run(chip, seq({cmd(0xA0), {W(0x10, 0x21)}}));
  // With no busy time the operation ends within its last write, and there is no status phase to
  // poll.
  EXPECT_EQ(chip.mode(), FlashMode::Read);
  EXPECT_EQ(chip.read(0x10), 0x21);
  run(chip, chipErase());
  EXPECT_EQ(chip.read(0x10), 0xFF);
}

// Programs below the address, and those after the count, store as usual;
// the ones in between look done to data polling, and leave the byte as it
// was once another cycle has reached the chip.
TEST(FlashChip, SilentFailuresLookDoneButStoreNothing) {
  FlashConfig config;
  config.sizeMbit = 4;
  // A count and a lowest address: the first two programs at 0x100 or above are to fail silently.
  // Here 0x0FF is below and stores, 0x100 and 0x200 use up the count, and 0x101 and 0x102 store
  // again.
  config.silentFailures = {2, 0x100};
  FlashChip chip(config);
  const unsigned int addrs[] = {0x0FF, 0x100, 0x200, 0x101, 0x102};
  const bool stored[] = {true, false, false, true, true};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(addrs[i]);
    run(chip, seq({cmd(0xA0), {W(addrs[i], 0x42)}}));
    const int reads = pollUntilIdle(chip, addrs[i]);
    EXPECT_GE(reads, 1);  // busy as long as a real program, and then done
    EXPECT_EQ(chip.mode(), FlashMode::Read);
    EXPECT_EQ(chip.read(addrs[i]), 0x42);
    EXPECT_EQ(chip.read(addrs[i]), 0x42);
    // Reading the same address again isn't enough to reveal the loss, as the two reads above show.
    // A read elsewhere drops the pretended value, and the next one gives the real cell.
    chip.read(addrs[i] + 1);
    EXPECT_EQ(chip.read(addrs[i]), stored[i] ? 0x42 : 0xFF);
  }
  EXPECT_EQ(chip.counters().silentFailures, 2);
  // The silent failures are counted apart, so just the three that stored appear here.
  EXPECT_EQ(chip.counters().programs, 3);
}

TEST(FlashChip, LoadFillsTheRestWithFF) {
  FlashConfig config;
  config.sizeMbit = 4;
  FlashChip chip(config);
  // Lies past the three bytes of the image, so it shows that load clears earlier contents and
  // doesn't merely write over the front.
  chip.poke(0x200, 0x00);
  const unsigned char image[] = {1, 2, 3};
  chip.load(image, sizeof image);
  EXPECT_EQ(chip.read(0), 1);
  EXPECT_EQ(chip.read(2), 3);
  EXPECT_EQ(chip.read(3), 0xFF);
  EXPECT_EQ(chip.read(0x200), 0xFF);
  // One byte too many is refused with an exception, not cut off.
  const std::vector<unsigned char> tooBig(chip.sizeBytes() + 1, 0);
  EXPECT_THROW(chip.load(tooBig.data(), tooBig.size()), std::length_error);
}

// Power lost part-way through an embedded operation leaves what real flash
// leaves: an erase done up to the share of its time that passed, in rising
// block order, the block in progress erased from its start; a byte being
// programmed unchanged. The chip comes back in read mode.
struct PowerLossCase {
  const char* name;
  Ops before;             // the command, then status reads
  // An address, not a number of erased bytes. Protected blocks below it keep their 00, so their
  // size has to be included when the value is worked out.
  unsigned int erasedTo;  // cells below this read FF (from 0 on)
  std::vector<int> protectedBlocks;
};

class FlashPowerLoss : public ::testing::TestWithParam<PowerLossCase> {};

TEST_P(FlashPowerLoss, LeavesWhatTheTimeSpentDid) {
  const PowerLossCase& c = GetParam();
  FlashConfig config;
  config.sizeMbit = 4;  // 0x80000 bytes: 7 blocks of 64 KiB, then the boot blocks
  FlashChip chip(config);
  // Starting from zeros makes each erased cell stand out as FF.
  const std::vector<unsigned char> zeros(chip.sizeBytes(), 0x00);
  chip.load(zeros.data(), zeros.size());
  for (int b : c.protectedBlocks) chip.setProtected(b, true);
  // The steps after the command go out as writes, each taking one cycle from the running erase.
  run(chip, c.before);
  chip.powerLoss();
  EXPECT_EQ(chip.mode(), FlashMode::Read);
  for (unsigned int a = 0; a < chip.sizeBytes(); ++a) {
    const bool erased = a < c.erasedTo && !chip.isProtected(chip.blockOf(a));
    // ASSERT stops at the first wrong cell; EXPECT could print a message for each of the 0x80000.
    ASSERT_EQ(chip.peek(a), erased ? 0xFF : 0x00) << std::hex << a;
  }
  // The last cell lies above each row's limit, so array data must be 00 here, while an erase still
  // running would show DQ3 set.
  EXPECT_EQ(chip.read(0x7FFFF), 0x00);  // array data again, no status
}

// A chip erase takes 200 cycles by default. In the row with block 1 protected, 0x70000 bytes are
// to be erased and half the time covers 0x38000. Block 0 gives 0x10000 of them, block 1 is
// skipped, and the other 0x28000 start at 0x20000, so the limit is 0x48000. The last row has the
// chip in autoselect, which power loss must end without touching a cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlashPowerLoss,
    ::testing::Values(
        // 110 of 200 reads: 0x80000 * 110 / 200 = 0x46666 bytes.
        PowerLossCase{
            "ChipEraseHalfway", seq({chipErase(), repeat(110, S(0, 0x08, kErase))}), 0x46666, {}},
        // Protected blocks take no time: the share is of the others.
        PowerLossCase{"ChipEraseSkipsProtected",
                      seq({chipErase(), repeat(100, S(0x20000, 0x08, kErase))}),
                      0x48000,
                      {1}},
        PowerLossCase{"ChipEraseJustStarted", seq({chipErase()}), 0, {}},
        PowerLossCase{"NothingRunning", seq({cmd(0x90)}), 0, {}}),
    [](const ::testing::TestParamInfo<PowerLossCase>& info) { return info.param.name; });

TEST(FlashPowerLoss, BlockEraseAndProgramCutShort) {
  FlashConfig config;
  config.sizeMbit = 4;
  // Long enough that the program at the end is still running when the power goes, right after its
  // data cycle.
  config.timing.programReads = 5;
  FlashChip chip(config);
  const std::vector<unsigned char> zeros(chip.sizeBytes(), 0x00);
  chip.load(zeros.data(), zeros.size());
  // Stops after 25 of 50 cycles, so 0x8000 of the block's 0x10000 bytes are erased, from 0x20000
  // to 0x27FFF.
  run(chip, seq({eraseCmd(0x20000, 0x30), repeat(25, S(0x20000, 0x08, kErase))}));
  chip.powerLoss();
  EXPECT_EQ(chip.peek(0x1FFFF), 0x00);
  EXPECT_EQ(chip.peek(0x20000), 0xFF);
  EXPECT_EQ(chip.peek(0x27FFF), 0xFF);  // half of the block's 50 reads
  EXPECT_EQ(chip.peek(0x28000), 0x00);
  // An erase is counted when it completes, so the one cut short leaves the count at 0.
  EXPECT_EQ(chip.erasesOfBlock(2), 0);

  // This address is in the half that was erased, so the cell is FF and would become 0x12 if the
  // program were carried through.
  run(chip, seq({cmd(0xA0), {W(0x20010, 0x12)}}));
  chip.powerLoss();
  EXPECT_EQ(chip.read(0x20010), 0xFF);
}

}  // namespace
