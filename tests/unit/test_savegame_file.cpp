// The save-game file format: exact bytes of the headers, the console address
// windows, and the reader's refusals of malformed and hostile files.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "ops/savegame_file.h"
#include "support/log_capture.h"
#include "unit/savegame_bytes.h"

namespace {

using savetest::Bytes;
using savetest::concat;

TEST(SaveGameFormat, HeadersAreLittleEndianByteForByte) {
  unsigned char raw[16];
  // The version is left alone here, so the 0x53 expected below has to come from the header's
  // default.
  SaveGameHeader fh;
  fh.numBlocks = 2;
  fh.len = 0x4030;
  encodeFileHeader(fh, raw);
  EXPECT_EQ(Bytes(raw, raw + 16), savetest::fileHeader(0x53, 2, 0x4030));
  // The same result spelled out as literal bytes. Other tests build their files with
  // savetest::fileHeader, and this line ties that helper to the real format: 0x4030 is stored as
  // 0x30, 0x40.
  EXPECT_EQ(Bytes(raw, raw + 16), (Bytes{0x53, 0, 2, 0, 0, 0, 0, 0, 0x30, 0x40, 0, 0, 0, 0, 0, 0}));

  // A block header is an 8-byte address followed by an 8-byte length, so 0x3F8000 is stored as 00
  // 80 3F and five zeros.
  SaveBlockHeader bh;
  bh.ngpcAddr = 0x3F8000;
  bh.len = 0x2000;
  encodeBlockHeader(bh, raw);
  EXPECT_EQ(Bytes(raw, raw + 16),
            (Bytes{0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0}));
}

TEST(SaveGameFormat, DecodingReadsEveryByteOfEveryField) {
  // The sixteen bytes all differ, so a wrong shift or a skipped byte shows in the result. As a
  // file header, bytes 4 to 7 (0xAA to 0xDD) belong to none of the three fields checked. As a
  // block header they are the upper half of the address.
  const Bytes file = {0x34, 0x12, 0x78, 0x56, 0xAA, 0xBB, 0xCC, 0xDD,
                      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  const SaveGameHeader fh = decodeFileHeader(file.data());
  EXPECT_EQ(fh.version, 0x1234);
  EXPECT_EQ(fh.numBlocks, 0x5678);
  EXPECT_EQ(fh.len, 0x0102030405060708u);
  const SaveBlockHeader bh = decodeBlockHeader(file.data());
  EXPECT_EQ(bh.ngpcAddr, 0xDDCCBBAA56781234u);
  EXPECT_EQ(bh.len, 0x0102030405060708u);
}

// `cart` counts only where `accepted` is true; refused rows carry a 0 that is not compared.
struct WindowCase {
  std::uint64_t console;
  bool accepted;
  unsigned long cart;
};

TEST(SaveGameFormat, AddressWindows) {
  // The rows sit on both sides of each window's edges: 0x200000 to 0x3FFFFF for chip 0 and
  // 0x800000 to 0x9FFFFF for chip 1.
  const WindowCase cases[] = {
      {0x1FFFFF, false, 0},       {0x200000, true, 0x000000}, {0x3FFFFF, true, 0x1FFFFF},
      {0x400000, false, 0},       {0x7FFFFF, false, 0},       {0x800000, true, 0x200000},
      {0x9FFFFF, true, 0x3FFFFF}, {0xA00000, false, 0},       {0, false, 0},
      {0x100200000ull, false, 0},  // a 64-bit address whose low bits look valid
  };
  for (const WindowCase& c : cases) {
    // No accepted row expects 0xDEAD, so a conversion that returns true without storing an address
    // is caught.
    unsigned long cart = 0xDEAD;
    EXPECT_EQ(consoleToCartAddr(c.console, &cart), c.accepted) << std::hex << c.console;
    if (!c.accepted) continue;
    EXPECT_EQ(cart, c.cart) << std::hex << c.console;
    // The way back must give the same address: 0x800000 becomes 0x200000 and then 0x800000 again.
    EXPECT_EQ(cartToConsoleAddr(cart), c.console) << std::hex << c.console;
  }
}

// Reads `bytes` as a file named "f.ngf" through a real stdio stream.
bool readBytes(const Bytes& bytes, SaveGame* save) {
  std::FILE* f = std::tmpfile();
  // An empty vector may hand out a null data pointer, so fwrite is not called for it.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  // Needed twice over: the reader has to start at byte 0, and C requires a repositioning between
  // writing to and reading from the same stream.
  std::rewind(f);
  const bool ok = readSaveGame(f, "f.ngf", save);
  std::fclose(f);
  return ok;
}

TEST(SaveGameReader, PlacesEachBlockOnItsChip) {
  // The two blocks differ in length and in pattern, so data attached to the wrong block cannot
  // pass.
  const Bytes a = savetest::pattern(0x2000, 1), b = savetest::pattern(0x40, 2);
  Bytes file = savetest::saveFile({{0x3F8000, a}, {0x800000, b}});
  file.push_back(0x99);  // bytes after `len` are not part of the file
  LogCapture log;
  SaveGame save;
  ASSERT_TRUE(readBytes(file, &save));
  EXPECT_TRUE(log.lines().empty());
  ASSERT_EQ(save.blocks.size(), 2u);
  EXPECT_EQ(save.blocks[0].chip, 0);
  EXPECT_EQ(save.blocks[0].chipOffset, 0x1F8000u);
  EXPECT_EQ(save.blocks[0].cartAddr, 0x1F8000ul);
  // readBytes has closed the stream by now, so the data compared here must have been kept in
  // memory beyond it.
  EXPECT_EQ(Bytes(save.blocks[0].data, save.blocks[0].data + save.blocks[0].len), a);
  // 0x800000 is the first address of chip 1's window: offset 0 on that chip, but 0x200000 counted
  // over the whole cartridge.
  EXPECT_EQ(save.blocks[1].chip, 1);
  EXPECT_EQ(save.blocks[1].chipOffset, 0u);
  EXPECT_EQ(save.blocks[1].cartAddr, 0x200000ul);
  EXPECT_EQ(Bytes(save.blocks[1].data, save.blocks[1].data + save.blocks[1].len), b);
}

// The reader takes what two chips can hold; the restore holds a file to the
// chips the cartridge has.
TEST(SaveGameReader, SeventyBlocksAreWellFormed) {
  // Two chips of 35 flash blocks make 70. The blocks here are 32 bytes long and 0x1000 apart, the
  // last one at 0x245000, so they do not overlap and stay in chip 0's window. That they all lie on
  // one chip does not trouble the reader.
  std::vector<savetest::Block> blocks;
  for (int i = 0; i < 70; ++i)
    blocks.push_back({0x200000u + 0x1000u * i, savetest::pattern(32, 1)});
  LogCapture log;
  SaveGame save;
  ASSERT_TRUE(readBytes(savetest::saveFile(blocks), &save));
  EXPECT_EQ(save.blocks.size(), 70u);
  EXPECT_TRUE(log.lines().empty());
}

TEST(SaveGameReader, NoBlocksIsWellFormed) {
  LogCapture log;
  SaveGame save;
  // A len of 16 is the file header alone, the smallest value the reader takes.
  ASSERT_TRUE(readBytes(savetest::fileHeader(0x53, 0, 16), &save));
  EXPECT_TRUE(save.blocks.empty());
  EXPECT_TRUE(log.lines().empty());
}

// 71 well-formed blocks of 32 bytes, one per 4 KiB of chip 0: one more than
// two chips' flash blocks.
Bytes seventyOneBlocks() {
  std::vector<savetest::Block> blocks;
  for (int i = 0; i < 71; ++i)
    blocks.push_back({0x200000u + 0x1000u * i, savetest::pattern(32, 1)});
  return savetest::saveFile(blocks);
}

// `what` also becomes the test's name, and `line` is the single message the reader may log.
struct Refusal {
  const char* what;
  Bytes file;
  std::string line;
};

class SaveGameReaderRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(SaveGameReaderRefuses, WithOneLine) {
  LogCapture log;
  SaveGame save;
  EXPECT_FALSE(readBytes(GetParam().file, &save));
  EXPECT_EQ(log.lines(), std::vector<std::string>{GetParam().line});
}

const Bytes k32 = savetest::pattern(32, 9);

// SAVEGAME_MAX_LEN is 0x460470, which equals 16 + 70 * (16 + 0x10000); the body message says
// 0x460460 because the file header has already been read. In the short body, len 0x40 leaves 0x30
// bytes to read and 0x20 are there. The window cases end just outside: 0x9FFFE1 + 0x20 is
// 0xA00001, one byte too far. The overlapping block covers the last 32 bytes of its neighbour,
// which ends at 0x3FA000.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveGameReaderRefuses,
    ::testing::Values(
        Refusal{"empty", {}, "restoreSaveGameToCart: Bad NGF file 'f.ngf'"},
        Refusal{"15 bytes", Bytes(15, 0x53), "restoreSaveGameToCart: Bad NGF file 'f.ngf'"},
        Refusal{"version", savetest::fileHeader(0x54, 0, 16),
                "restoreSaveGameToCart: Bad NGF file version 'f.ngf' 0x54\n"},
        Refusal{"version high byte", savetest::fileHeader(0x0153, 0, 16),
                "restoreSaveGameToCart: Bad NGF file version 'f.ngf' 0x153\n"},
        Refusal{"len 0", savetest::fileHeader(0x53, 0, 0),
                "restoreSaveGameToCart: Bad NGF file 'f.ngf': len=0x0 is shorter than its header"},
        Refusal{"len 15", savetest::fileHeader(0x53, 0, 15),
                "restoreSaveGameToCart: Bad NGF file 'f.ngf': len=0xF is shorter than its header"},
        Refusal{"len all ones", savetest::fileHeader(0x53, 1, ~0ull),
                "restoreSaveGameToCart: Bad NGF file 'f.ngf': len=0xFFFFFFFFFFFFFFFF is too "
                "large for a save-game"},
        Refusal{"len one above the cap", savetest::fileHeader(0x53, 70, SAVEGAME_MAX_LEN + 1),
                "restoreSaveGameToCart: Bad NGF file 'f.ngf': len=0x460471 is too large for a "
                "save-game"},
        Refusal{"len at the cap, body missing", savetest::fileHeader(0x53, 70, SAVEGAME_MAX_LEN),
                "restoreSaveGameToCart: read 0x0, but exptected 0x460460 bytes"},
        Refusal{"short body",
                concat({savetest::fileHeader(0x53, 1, 16 + 16 + 32),
                        savetest::blockHeader(0x200000, 32), Bytes(16, 0)}),
                "restoreSaveGameToCart: read 0x20, but exptected 0x30 bytes"},
        Refusal{"71 blocks", seventyOneBlocks(), "restoreSaveGameToCart: numBlocks=71 overflow"},
        // The count is what is wrong with such a file, whatever its length says.
        Refusal{"71 blocks and len all ones", savetest::fileHeader(0x53, 71, ~0ull),
                "restoreSaveGameToCart: numBlocks=71 overflow"},
        Refusal{"block of length 0", savetest::saveFile({{0x200000, k32}, {0x220000, {}}}),
                "restoreSaveGameToCart: block at NGPCaddr=0x00220000 holds no data"},
        Refusal{"block header missing", savetest::fileHeader(0x53, 1, 16),
                "restoreSaveGameToCart: block 1 of 1: its header runs past the end of the file"},
        Refusal{"second block header cut short",
                concat({savetest::fileHeader(0x53, 2, 16 + 16 + 32 + 8),
                        savetest::blockHeader(0x200000, 32), k32, Bytes(8, 0)}),
                "restoreSaveGameToCart: block 2 of 2: its header runs past the end of the file"},
        Refusal{"address below chip 0", savetest::saveFile({{0x1FFFFF, k32}}),
                "restoreSaveGameToCart: invalid blockHeader->NGPCaddr=0x001FFFFF"},
        Refusal{"second block outside both windows",
                savetest::saveFile({{0x200000, k32}, {0x400000, k32}}),
                "restoreSaveGameToCart: invalid blockHeader->NGPCaddr=0x00400000"},
        Refusal{"address with high bits set", savetest::saveFile({{0x100200000ull, k32}}),
                "restoreSaveGameToCart: invalid blockHeader->NGPCaddr=0x100200000"},
        Refusal{"block data past the end",
                concat({savetest::fileHeader(0x53, 1, 16 + 16 + 32),
                        savetest::blockHeader(0x200000, 33), k32}),
                "restoreSaveGameToCart: block at NGPCaddr=0x00200000: len=0x21 runs past the end "
                "of the file"},
        Refusal{"block len all ones",
                concat({savetest::fileHeader(0x53, 1, 16 + 16 + 32),
                        savetest::blockHeader(0x200000, ~0ull), k32}),
                "restoreSaveGameToCart: block at NGPCaddr=0x00200000: len=0xFFFFFFFFFFFFFFFF runs "
                "past the end of the file"},
        Refusal{"chip 0 block past its window", savetest::saveFile({{0x3FFFF0, k32}}),
                "restoreSaveGameToCart: block at NGPCaddr=0x003FFFF0: len=0x20 runs past the end "
                "of its address window"},
        Refusal{"chip 1 block past its window", savetest::saveFile({{0x9FFFE1, k32}}),
                "restoreSaveGameToCart: block at NGPCaddr=0x009FFFE1: len=0x20 runs past the end "
                "of its address window"},
        Refusal{"overlapping blocks",
                savetest::saveFile({{0x3F8000, savetest::pattern(0x2000, 1)}, {0x3F9FE0, k32}}),
                "restoreSaveGameToCart: block at NGPCaddr=0x003F9FE0 overlaps the block at "
                "NGPCaddr=0x003F8000"}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
      std::string name;
      // Anything but a letter or digit becomes an underscore, as GoogleTest's names require: "len
      // 0" turns into "len_0".
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// The counterpart to the window refusals: 0x3FFFE0 + 0x20 is 0x400000 and 0x9FFFE0 + 0x20 is
// 0xA00000. A block may end where its window does, so the check must not refuse equality.
TEST(SaveGameReader, BlocksEndingExactlyAtTheirWindowAreAccepted) {
  LogCapture log;
  SaveGame save;
  EXPECT_TRUE(readBytes(savetest::saveFile({{0x3FFFE0, k32}, {0x9FFFE0, k32}}), &save));
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
