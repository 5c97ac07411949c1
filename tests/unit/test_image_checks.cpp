// The checksums and the header of a ROM image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ops/checksums.h"
#include "ops/rom_header.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"
#include "support/test_system.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The string's terminating zero is not copied, so "abc" gives exactly three bytes to sum.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(ImageSums, KnownValues) {
  struct Case {
    Bytes data;
    unsigned long crc32;
    const char* sha1;
  };
  // The empty image has sums too, a CRC of zero and the SHA-1 of an empty message, so empty data
  // counts as valid input and not as an error.
  const std::vector<Case> cases = {
      {{}, 0x00000000, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {bytesOf("abc"), 0x352441c2, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {bytesOf("123456789"), 0xcbf43926, "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
      // A cartridge never written: 512 KiB of 0xFF.
      {Bytes(0x80000, 0xFF), 0x504bf849, "13a184ec9e176371808938015111f8918cb4df7d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sha1);
    const ImageSums sums = imageSums(c.data);
    EXPECT_EQ(sums.crc32, c.crc32);
    EXPECT_EQ(sums.sha1, c.sha1);
  }
}

// Read in pieces: a file of several pieces and a short last one; a stream
// that cannot be read gives no sums.
TEST(ImageSums, OfAFileEqualTheImages) {
  // The size is odd, so reading in pieces of any even size leaves a short last piece.
  Bytes image(200003);
  // i * 7 alone would repeat every 256 bytes, and pieces of such a length would all look alike.
  // The i / 251 term shifts the pattern: byte 256 is 1 where byte 0 is 0, so a piece skipped,
  // repeated or out of order changes the sums.
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<unsigned char>(i * 7 + i / 251);
  ScratchDir scratch;
  const std::string path = scratch.path("image.ngp");
  writeFile(path, image);
  ImageSums sums;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(fileSums(file, &sums));
  std::fclose(file);
  EXPECT_EQ(sums.crc32, imageSums(image).crc32);
  EXPECT_EQ(sums.sha1, imageSums(image).sha1);
  // Where the system lacks this feature the test ends here, with the comparison of the sums
  // already made.
  if (!caseRunsWith(SystemFeature::WriteOnlyReadErrors, "a stream that cannot be read")) return;
  // Append mode opens the file for writing only, so the read fails. That must come back as false
  // and not pass for the end of an empty file.
  std::FILE* writeOnly = std::fopen(path.c_str(), "ab");
  ASSERT_NE(writeOnly, nullptr);
  EXPECT_FALSE(fileSums(writeOnly, &sums));
  std::fclose(writeOnly);
}

TEST(ImageSums, LoggedAsLowercaseHexUnderTheFileName) {
  LogCapture log;
  logImageSums("game.ngp", imageSums(bytesOf("123456789")));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "CRC32 of 'game.ngp': cbf43926",
                             "SHA-1 of 'game.ngp': f7c3bc1d808e04732adf679965ccc34ca7ae3441"}));
}

// A 64-byte header: `licence` at 0, then game ID, version, system and title.
Bytes header(const char* licence, unsigned char idLow, unsigned char idHigh, unsigned char version,
             unsigned char system, const char* title) {
  // Bytes not set below stay zero, so a title under 12 characters ends in zeros, which the log
  // shows as dots. The licence has to fit in the 32 bytes before the game ID.
  Bytes h(64, 0);
  std::memcpy(h.data(), licence, std::strlen(licence));
  // The ID is stored low byte first: 0x34, 0x12 is logged as NEOP1234.
  h[0x20] = idLow;
  h[0x21] = idHigh;
  h[0x22] = version;
  h[0x23] = system;
  std::memcpy(h.data() + 0x24, title, std::strlen(title));
  return h;
}

TEST(RomHeader, LinesForEachField) {
  struct Case {
    Bytes bytes;
    std::vector<std::string> lines;
  };
  // The cases also cover a system byte that is neither 0x00 nor 0x10, printed as a number, an
  // escape character in a title, logged as a dot so that it never reaches the terminal raw, and an
  // image one byte too short.
  const std::vector<Case> cases = {
      {header("COPYRIGHT BY SNK CORPORATION", 0x07, 0x00, 0, 0x00, "BASEBALL STA"),
       {"Header: licence string 'COPYRIGHT BY SNK CORPORATION'",
        "Header: game ID NEOP0007, version 0, monochrome, title 'BASEBALL STA'"}},
      {header(" LICENSED BY SNK CORPORATION", 0x34, 0x12, 2, 0x10, "PUZZLE"),
       {"Header: licence string ' LICENSED BY SNK CORPORATION'",
        "Header: game ID NEOP1234, version 2, colour, title 'PUZZLE......'"}},
      // Near misses carry no licence: case, the leading blank, one letter.
      {header("LICENSED BY SNK CORPORATION", 0x99, 0x99, 255, 0x20, "ABCDEFGHIJKL"),
       {"Header: no licence string (a console will not start this ROM)",
        "Header: game ID NEOP9999, version 255, system byte 0x20, title 'ABCDEFGHIJKL'"}},
      {header("Copyright by SNK Corporation", 0x00, 0x00, 1, 0x10, "\x1b[2J"),
       {"Header: no licence string (a console will not start this ROM)",
        "Header: game ID NEOP0000, version 1, colour, title '.[2J........'"}},
      {header("COPYRIGHT BY SNK CORPORATIOM", 0x00, 0x00, 0, 0x00, "X"),
       {"Header: no licence string (a console will not start this ROM)",
        "Header: game ID NEOP0000, version 0, monochrome, title 'X...........'"}},
      {Bytes(63, 0), {"Header: none, the image is shorter than 64 bytes."}},
  };
  for (const Case& c : cases) {
    // The last expected line differs in each case, so it tells which one failed.
    SCOPED_TRACE(c.lines.back());
    LogCapture log;
    logRomHeader(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(log.lines(), c.lines);
    // The expected answer comes from the first expected line: true only if that line reports a
    // licence string, so the 63-byte image must give false.
    EXPECT_EQ(hasLicence(c.bytes.data(), c.bytes.size()),
              c.lines[0].rfind("Header: licence string", 0) == 0);
  }
}

}  // namespace
