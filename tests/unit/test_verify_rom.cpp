// Verify ROM against the emulated linker and cartridge.
#include <numeric>

#include "cart/blockmap.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "link/chip_address.h"
#include "link/packets.h"
#include "ops/verify_rom.h"
#include "rom_ops_fixture.h"

namespace {

using Lines = std::vector<std::string>;
using Sizes = std::vector<unsigned int>;

constexpr unsigned int k16Mbit = 0x200000;
constexpr unsigned int k4Mbit = 0x80000;
const Sizes kTail = {4096, 2048, 1024, 512, 256, 128, 64, 64};

template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// How each block size is read.
Sizes requestsForBlock(unsigned int blockBytes) {
  switch (blockBytes) {
    case 65536: return Sizes(7, 8192) + kTail;
    case 32768: return Sizes(3, 8192) + kTail;
    case 16384: return Sizes(1, 8192) + kTail;
    case 8192: return kTail;
  }
  ADD_FAILURE() << "no such block size " << blockBytes;
  return {};
}

// The blocks of one 16 Mbit chip: 31 of 64 KiB, then 32, 8, 8 and 16 KiB.
Sizes requestsFor16MbitChip() {
  Sizes sizes;
  for (int b = 0; b < 31; ++b) sizes = sizes + requestsForBlock(65536);
  return sizes + requestsForBlock(32768) + requestsForBlock(8192) + requestsForBlock(8192) +
         requestsForBlock(16384);
}

class VerifyRomTest : public RomOpsTest {
 protected:
  // Inserts the preset with a known image and writes `file` as the ROM file.
  std::vector<unsigned char> prepare(const char* preset, unsigned int cartBytes) {
    std::vector<unsigned char> image = makeImage(cartBytes, "VERIFY ME   ");
    insertWithImage(preset, image);
    return image;
  }
  std::string romFile(const std::vector<unsigned char>& bytes) {
    const std::string file = path("rom.ngp");
    writeFile(file, bytes);
    fe.answerFile(file);
    return file;
  }
};

TEST_F(VerifyRomTest, RequestsFollowTheBlocksOfBothChips) {
  const auto image = prepare("official-2x16m", 2 * k16Mbit);
  romFile(image);

  EXPECT_EQ(verifyRom(fe), Outcome::Done);

  EXPECT_EQ(lines(), (Lines{"Verifying 'rom.ngp'", timingLine(2 * k16Mbit)}));
  ASSERT_EQ(fe.fileQuestions().size(), 1u);
  EXPECT_EQ(fe.fileQuestions()[0].title, "Verify a ROM");
  EXPECT_EQ(fe.fileQuestions()[0].pattern, "*.{ngp,ngc,rom,bin}");
  EXPECT_EQ(fe.fileQuestions()[0].mode, Frontend::FileMode::Existing);
  EXPECT_FALSE(fe.fileQuestions()[0].presetGiven);
  EXPECT_EQ(fe.progressTitles(), (Lines{"Verifying a ROM"}));

  const Sizes expected = requestsFor16MbitChip() + requestsFor16MbitChip();
  const std::vector<ReadRequest> made = reads();
  Sizes seen;
  for (const ReadRequest& r : made) seen.push_back(r.bytes);
  ASSERT_EQ(seen, expected);

  // Requests are contiguous in the file; chip 1 starts again at offset 0.
  // One event round per request, the bar at the bytes compared before it.
  ASSERT_EQ(fe.fractions().size(), made.size() + 1);
  EXPECT_EQ(fe.eventRounds(), static_cast<long>(made.size()));
  unsigned int compared = 0;
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i].chip, compared >= k16Mbit ? 1 : 0) << i;
    EXPECT_EQ(made[i].offset, compared & CHIP_OFFSET_MASK) << i;
    EXPECT_FLOAT_EQ(fe.fractions()[i + 1], static_cast<float>(compared) / (2 * k16Mbit)) << i;
    compared += made[i].bytes;
  }
}

// A small chip's walk ends at its last block: an identical image passes.
TEST_F(VerifyRomTest, SmallChipsEndAtTheirLastBlock) {
  for (const auto& c :
       {std::make_pair("official-4m", 0x80000u), std::make_pair("official-8m", 0x100000u)}) {
    SCOPED_TRACE(c.first);
    const auto image = prepare(c.first, c.second);
    ScriptedFrontend user;
    writeFile(path("small.ngp"), image);
    user.answerFile(path("small.ngp"));
    EXPECT_EQ(verifyRom(user), Outcome::Done);
    EXPECT_EQ(lines(), (Lines{"Verifying 'small.ngp'", timingLine(c.second)}));
    const std::vector<ReadRequest> made = reads();
    EXPECT_EQ(std::accumulate(made.begin(), made.end(), 0u,
                              [](unsigned int sum, const ReadRequest& r) { return sum + r.bytes; }),
              c.second);
  }
}

struct SizeCase {
  const char* what;
  unsigned int fileBytes;  // a prefix of the image, or the image followed by other bytes
  Lines lines;
  Outcome outcome;
};

TEST_F(VerifyRomTest, FileSizesAgainstTheFlash) {
  const Lines smaller = {" smaller than the flash size of 2097152 bytes.", "Verifying 'rom.ngp'"};
  const Lines endOfFile = {"No differences found, but cart was larger than file"};
  // The cartridge holds the file: what lies beyond is said, and it passes.
  const SizeCase cases[] = {
      {"half the flash", 0x100000,
       Lines{"ROM size of 1048576 bytes is"} + smaller +
           Lines{"End of file reached at addr 0x100000"} + endOfFile +
           Lines{"The cartridge's last 1048576 bytes, past the file's end, were not compared."},
       Outcome::Done},
      {"twice the flash, first half equal",
       0x400000,
       {"Warning! ROM size of 4194304 bytes is", " is larger than the flash size of 2097152 bytes.",
        "Verifying 'rom.ngp'", timingLine(k16Mbit)},
       Outcome::FileLarger},  // "Verified", but not the file: the command line fails
      {"1000 bytes: the first request comes short", 1000,
       Lines{"ROM size of 1000 bytes is"} + smaller +
           Lines{"End of file reached at addr 0x0003E8"} + endOfFile +
           Lines{"The cartridge's last 2096152 bytes, past the file's end, were not compared."},
       Outcome::Done},
      {"empty", 0,
       Lines{"ROM size of 0 bytes is"} + smaller + Lines{"End of file reached at addr 0x000000"} +
           endOfFile,
       Outcome::Failed},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> image = prepare("official-16m", k16Mbit);
    std::vector<unsigned char> file = makeImage(c.fileBytes, "OTHER BYTES ");
    std::copy_n(image.begin(), std::min<std::size_t>(image.size(), file.size()), file.begin());
    ScriptedFrontend user;
    writeFile(path("rom.ngp"), file);
    user.answerFile(path("rom.ngp"));
    EXPECT_EQ(verifyRom(user), c.outcome);
    EXPECT_EQ(lines(), c.lines);
    if (c.fileBytes < 8192) {
      // A short file's bytes are compared too, however few.
      EXPECT_EQ(reads().size(), c.fileBytes ? 1u : 0u);
    }
  }
}

struct MismatchCase {
  const char* preset;
  unsigned int cartBytes;
  std::vector<unsigned int> changed;  // file offsets whose byte differs from the cartridge
  unsigned int requestStart;          // of the request holding them
  const char* failedLine;
};

// A protected block that differs: every differing byte of that one request,
// by file offset, and the timing line counting up to the request.
TEST_F(VerifyRomTest, ProtectedBlockDifferenceFails) {
  const MismatchCase cases[] = {
      {"official-2x16m",
       2 * k16Mbit,
       {0x200010},
       0x200000,
       "Verification failed in chip 1, block 0."},
      {"official-16m",
       k16Mbit,
       {0x12345, 0x12346, 0x13FFF},
       0x12000,
       "Verification failed in chip 0, block 1."},
      {"official-16m", k16Mbit, {0x1EFFFF}, 0x1EFFC0, "Verification failed in chip 0, block 30."},
  };
  for (const MismatchCase& c : cases) {
    SCOPED_TRACE(c.failedLine);
    std::vector<unsigned char> file = prepare(c.preset, c.cartBytes);
    const std::vector<unsigned char> cartImage = file;
    Lines expected = {"Verifying 'rom.ngp'"};
    for (unsigned int at : c.changed) {
      file[at] = static_cast<unsigned char>(file[at] ^ 0x5A);
      char line[64];
      std::snprintf(line, sizeof line, "Mismatch at 0x%06X: file=0x%02X cart=0x%02X", at, file[at],
                    cartImage[at]);
      expected.push_back(line);
    }
    expected.push_back(c.failedLine);
    expected.push_back(comparedLine(c.requestStart));
    ScriptedFrontend user;
    writeFile(path("rom.ngp"), file);
    user.answerFile(path("rom.ngp"));
    EXPECT_EQ(verifyRom(user), Outcome::Failed);
    EXPECT_EQ(lines(), expected);
    ASSERT_FALSE(reads().empty());
    EXPECT_EQ(reads().back().offset, c.requestStart & CHIP_OFFSET_MASK);
  }
}

// Save blocks may differ: three notice lines before the timing line, however
// many requests differed; the cartridge verifies, with its own outcome.
TEST_F(VerifyRomTest, UnprotectedDifferencesAreOnlyNoted) {
  const Lines notice = {"Unprotected blocks differed,", " but protected blocks verified good.",
                        "This may be due to changes in savegame data."};
  const struct {
    const char* preset;
    unsigned int cartBytes;
    std::vector<unsigned int> changed;
  } cases[] = {
      {"official-16m", k16Mbit, {0x1F8000, 0x1FA100, 0x1FBFFF}},  // blocks 32 and 33
      {"official-8m", 0x100000, {0xE0000, 0xEFFFF, 0xF8000}},     // blocks 14 and 16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    std::vector<unsigned char> file = prepare(c.preset, c.cartBytes);
    for (unsigned int at : c.changed) file[at] = static_cast<unsigned char>(~file[at]);
    ScriptedFrontend user;
    writeFile(path("rom.ngp"), file);
    user.answerFile(path("rom.ngp"));
    EXPECT_EQ(verifyRom(user), Outcome::SaveDataDiffers);
    EXPECT_EQ(lines(), Lines{"Verifying 'rom.ngp'"} + notice + Lines{timingLine(c.cartBytes)});
  }
}

// A file that ends before the cartridge does, after a save block differed:
// the last line does not say that nothing differed.
TEST_F(VerifyRomTest, ShortFileAfterUnprotectedDifferencesSaysSo) {
  const struct {
    const char* preset;
    unsigned int cartBytes;
    unsigned int changed;    // a byte in a save block
    unsigned int fileBytes;  // ends at a block's start
    Lines lines;
  } cases[] = {
      {"official-16m",
       k16Mbit,
       0x1F8000,
       0x1FC000,
       {"ROM size of 2080768 bytes is", " smaller than the flash size of 2097152 bytes.",
        "Verifying 'rom.ngp'", "End of file reached at addr 0x1FC000"}},
      {"official-4m",
       k4Mbit,
       0x6FFFF,
       0x70000,
       {"ROM size of 458752 bytes is", " smaller than the flash size of 524288 bytes.",
        "Verifying 'rom.ngp'", "End of file reached at addr 0x070000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    std::vector<unsigned char> file = prepare(c.preset, c.cartBytes);
    file[c.changed] = static_cast<unsigned char>(~file[c.changed]);
    file.resize(c.fileBytes);
    ScriptedFrontend user;
    writeFile(path("rom.ngp"), file);
    user.answerFile(path("rom.ngp"));
    EXPECT_EQ(verifyRom(user), Outcome::SaveDataDiffers);
    const Lines all = lines();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(Lines(all.begin(), all.end() - 1),
              c.lines + Lines{"Differences found in unprotected blocks; the cart was larger than "
                              "the file"});
    EXPECT_EQ(all.back(), "The cartridge's last " + std::to_string(c.cartBytes - c.fileBytes) +
                              " bytes, past the file's end, were not compared.");
  }
}

// Without a protected block the cartridge keeps no save data apart: any
// difference is a mismatch, reported as one, and never "Verified".
TEST_F(VerifyRomTest, FlashCartridgeDifferenceIsAMismatch) {
  const struct {
    const char* preset;
    unsigned int at;  // the one differing file offset
    unsigned int requestStart;
    const char* failedLine;
  } cases[] = {
      {"flash-4m", 0x60000, 0x60000, "Verification failed in chip 0, block 6."},
      {"flash-2x16m", 0x3FA010, 0x3FA000, "Verification failed in chip 1, block 33."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    const unsigned int cartBytes = std::string(c.preset) == "flash-4m" ? k4Mbit : 2 * k16Mbit;
    std::vector<unsigned char> file = prepare(c.preset, cartBytes);
    const unsigned char cartByte = file[c.at];
    file[c.at] = static_cast<unsigned char>(~cartByte);
    ScriptedFrontend user;
    writeFile(path("rom.ngp"), file);
    user.answerFile(path("rom.ngp"));
    EXPECT_EQ(verifyRom(user), Outcome::Failed);
    char mismatch[64];
    std::snprintf(mismatch, sizeof mismatch, "Mismatch at 0x%06X: file=0x%02X cart=0x%02X", c.at,
                  file[c.at], cartByte);
    EXPECT_EQ(lines(),
              (Lines{"Verifying 'rom.ngp'", mismatch, c.failedLine, comparedLine(c.requestStart)}));
  }
}

// Cancel in event round k: request k is still made and compared, then the
// walk ends with the bytes compared so far. A 4 Mbit chip takes 141 requests,
// 15 per 64 KiB block.
TEST_F(VerifyRomTest, CancelReportsTheBytesCompared) {
  const Lines notice = {"Unprotected blocks differed,", " but protected blocks verified good.",
                        "This may be due to changes in savegame data."};
  const struct {
    const char* what;
    long round;
    unsigned int compared;
    bool saveDiffers;  // block 6, the save block, differs from its first byte
  } cases[] = {
      {"first request", 1, 8192, false},
      {"inside a block", 3, 3 * 8192, false},
      {"last request of a block", 15, 0x10000, false},
      {"after the last request", 141, k4Mbit, false},
      {"in the differing save block", 6 * 15 + 1, 6 * 0x10000 + 8192, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> file = prepare("official-4m", k4Mbit);
    if (c.saveDiffers) file[0x60000] = static_cast<unsigned char>(~file[0x60000]);
    ScriptedFrontend user;
    writeFile(path("rom.ngp"), file);
    user.answerFile(path("rom.ngp"));
    user.cancelAtEventRound(c.round);

    EXPECT_EQ(verifyRom(user), Outcome::Failed);

    EXPECT_EQ(reads().size(), static_cast<std::size_t>(c.round));
    Lines expected = {"Verifying 'rom.ngp'", "Verifying cancelled."};
    if (c.saveDiffers) expected = expected + notice;
    expected.push_back(comparedLine(c.compared));
    EXPECT_EQ(lines(), expected);
    EXPECT_FALSE(user.progressOpenNow());
  }
}

// A failed exchange: no timing line and no pass. Failed detection ends the
// operation before the walk.
TEST_F(VerifyRomTest, TransferFaultsEndWithoutTimingLine) {
  for (const LinkFault& fault : linkFaults()) {
    SCOPED_TRACE(fault.what);
    const auto image = prepare("official-4m", k4Mbit);
    arm(fault);
    ScriptedFrontend user;
    writeFile(path("rom.ngp"), image);
    user.answerFile(path("rom.ngp"));

    EXPECT_EQ(verifyRom(user), Outcome::Failed);

    EXPECT_TRUE(log.containsRun(fault.lines));
    const Lines all = lines();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), fault.inDetection
                              ? kDetectionFailed
                              : "Verification stopped: the cartridge could not be read.");
    EXPECT_EQ(user.progressTitles().empty(), fault.inDetection);
    EXPECT_FALSE(user.progressOpenNow());
  }
}

// The command line's status: 0 only when the cartridge equals the file.
TEST_F(VerifyRomTest, CommandLineStatusSaysWhetherTheCartridgeIsTheFile) {
  const struct {
    const char* what;
    unsigned int fileBytes;
    int changedAt;  // -1: none
    int status;
    bool padded = false;  // the file's bytes past the cartridge's end are 0xFF
  } cases[] = {
      {"equal", k4Mbit, -1, EXIT_OK},
      {"save block differs", k4Mbit, 0x60010, EXIT_SAVE_DATA_DIFFERS},
      {"protected block differs", k4Mbit, 0x10, EXIT_FAILED},
      {"file larger, first part equal", 2 * k4Mbit, -1, EXIT_FAILED},
      {"file larger, save block differs", 2 * k4Mbit, 0x60010, EXIT_FAILED},
      {"file larger by 0xFF padding", 2 * k4Mbit, -1, EXIT_OK, true},
      {"file larger by 0xFF padding, save block differs", 2 * k4Mbit, 0x60010,
       EXIT_SAVE_DATA_DIFFERS, true},
      {"file smaller, held by the cartridge", k4Mbit / 2, -1, EXIT_OK},
      {"file smaller, save block differs", 0x70000, 0x60010, EXIT_SAVE_DATA_DIFFERS},
      {"file of 1000 bytes, its last byte differs", 1000, 999, EXIT_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto image = prepare("official-4m", k4Mbit);
    std::vector<unsigned char> file = makeImage(c.fileBytes, "MORE BYTES  ");
    if (c.padded) std::fill(file.begin(), file.end(), 0xFF);
    std::copy_n(image.begin(), std::min<std::size_t>(image.size(), file.size()), file.begin());
    if (c.changedAt >= 0) file[c.changedAt] = static_cast<unsigned char>(~file[c.changedAt]);
    romFile(file);
    EXPECT_EQ(runCommand(OperationId::Verify, fe), c.status);
    const bool larger = c.fileBytes > k4Mbit && !c.padded;
    EXPECT_EQ(log.contains("The file is larger than the cartridge: they are not equal."), larger);
    EXPECT_EQ(log.contains("The last 524288 bytes of the file are 0xFF padding past the "
                           "cartridge's end."),
              c.padded);
  }
}

TEST_F(VerifyRomTest, NoCartridgeComparesNothing) {
  const auto image = makeImage(k4Mbit, "NO CART     ");
  insertCart("none");
  romFile(image);
  EXPECT_EQ(verifyRom(fe), Outcome::Failed);
  EXPECT_EQ(lines(), (Lines{"No cart detected!", "Warning! ROM size of 524288 bytes is",
                            " is larger than the flash size of 0 bytes.", "Verifying 'rom.ngp'",
                            comparedLine(0)}));
  EXPECT_TRUE(reads().empty());
}

TEST_F(VerifyRomTest, NoFileOrUnreadableFileTouchesNoCartridge) {
  insertCart("official-4m");
  EXPECT_EQ(verifyRom(fe), Outcome::Failed);
  fe.answerFile(path("missing.ngp"));
  EXPECT_EQ(verifyRom(fe), Outcome::Failed);
  EXPECT_EQ(lines(), (Lines{"No file selected.", "Failed to open 'missing.ngp'",
                            "Reason: No such file or directory."}));
  EXPECT_EQ(linker().commands(OP_READ) + linker().commands(OP_WRITE), 0);
  EXPECT_TRUE(fe.progressTitles().empty());
}

}  // namespace
