// The dump report beside a backup, the sums it carries, and the rate lines
// the operations end with.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ops/backup_rom.h"
#include "ops/checksums.h"
#include "ops/dump_report.h"
#include "ops/flash_rom.h"
#include "ops/rom_header.h"
#include "ops/transfer_rate.h"
#include "ops/verify_rom.h"
#include "rom_ops_fixture.h"
#include "support/test_system.h"

namespace {

// The report with its date's value written as "D"; "" when the report has no
// line "Date: YYYY-MM-DD HH:MM:SS".
std::string withDateAsD(const std::string& report) {
  const std::string key = "Date: ";
  const std::string shape = "dddd-dd-dd dd:dd:dd\n";
  const std::size_t at = report.find(key);
  if (at == std::string::npos || report.size() < at + key.size() + shape.size()) return "";
  const std::size_t value = at + key.size();
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(report[value + i]);
    if (shape[i] == 'd' ? !std::isdigit(c) : c != shape[i]) return "";
  }
  return report.substr(0, value) + "D\n" + report.substr(value + shape.size());
}

using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string text(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class DumpReportTest : public RomOpsTest {
 protected:
  OperationOptions withReport(unsigned int passes = 1) const {
    OperationOptions options;
    options.passes = passes;
    options.reportProgram = "vanterra-test v9.9 build 9";
    return options;
  }
};

TEST(Checksums, AllFourSumsOfAKnownText) {
  const std::string abc = "abc";
  const ImageSums sums = imageSums(reinterpret_cast<const unsigned char*>(abc.data()), abc.size());
  EXPECT_EQ(sums.crc32, 0x352441c2ul);
  EXPECT_EQ(sums.md5, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(sums.sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sums.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(TransferRate, RatesAndDurations) {
  const struct {
    double bytesPerSecond;
    const char* rate;
  } rates[] = {{0.0, "0.0 KiB/s"},
               {524288.0, "512.0 KiB/s"},
               {1048575.0, "1024.0 KiB/s"},
               {1048576.0, "1.0 MiB/s"},
               {1153434.0, "1.1 MiB/s"}};
  for (const auto& c : rates) EXPECT_EQ(rateText(c.bytesPerSecond), c.rate);
  const struct {
    double seconds;
    const char* text;
  } durations[] = {{0.0, "0:00"}, {2.6, "0:03"}, {725.0, "12:05"}, {3725.0, "1:02:05"}};
  for (const auto& c : durations) EXPECT_EQ(durationText(c.seconds), c.text);
}

// Two reads of 4 Mbit in the fixture's one second; the report holds every
// field, and the log says where it went.
TEST_F(DumpReportTest, BackupWritesTheReportBesideIt) {
  const std::vector<unsigned char> image = makeImage(0x80000, "MY GAME     ");
  insertWithImage("official-4m", image);
  fe.answerFile(path("game.ngp"));

  ASSERT_EQ(backupRom(fe, withReport(2)), Outcome::Done);

  const ImageSums sums = imageSums(image);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lx", sums.crc32);
  Lines want = {"Dump report",
                "Program: vanterra-test v9.9 build 9",
                "Date: D",
                "Linker firmware: v0.13",
                "Chip 0: manufacturer 0x98, device 0xAB, factory protection 0x81, 4 Mbit",
                "Chip 1: none",
                "Cartridge size: 4 Mbit (524288 bytes)",
                "ROM name: 'MY GAME     '",
                "File: game.ngp",
                "File size: 524288 bytes"};
  want = want + romHeaderLines(image.data(), image.size()) +
         Lines{std::string("CRC32: ") + crc,
               "MD5: " + sums.md5,
               "SHA-1: " + sums.sha1,
               "SHA-256: " + sums.sha256,
               "Known dumps: no list to compare with",
               "Read passes: 2",
               "Time taken: 0:01",
               "Rate: 1.0 MiB/s"};
  std::string joined;
  for (const std::string& line : want) joined += line + "\n";
  const std::string report = text(readFile(path("game.ngp.txt")));
  EXPECT_EQ(withDateAsD(report), joined) << report;
  EXPECT_TRUE(log.contains("Backup: 1048576 bytes in 0:01 (1.0 MiB/s)."));
  EXPECT_EQ(log.lines().back(), "Dump report written to 'game.ngp.txt'.");
}

// A backup that fails or is cancelled leaves no report, and an older report
// of that name as it was; a backup run without a program name writes none.
TEST_F(DumpReportTest, NoReportAfterAFailureACancelOrWhenNotAsked) {
  const struct {
    const char* what;
    long cancelAt;  // event round; -1: none
    bool fault;     // silence at the third read request
    bool asked;
  } cases[] = {
      {"cancelled", 2, false, true},
      {"link fault", -1, true, true},
      {"not asked", -1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    insertCart("official-4m");
    const std::string older = path("game.ngp.txt");
    std::remove(older.c_str());
    if (c.asked) writeFile(older, {'o', 'l', 'd'});
    ScriptedFrontend user;
    user.answerFile(path("game.ngp"));
    if (c.cancelAt >= 0) user.cancelAtEventRound(c.cancelAt);
    if (c.fault) arm(linkFaults()[0]);

    EXPECT_EQ(backupRom(user, c.asked ? withReport() : OperationOptions{}),
              c.asked ? Outcome::Failed : Outcome::Done);

    if (c.asked) {
      EXPECT_EQ(readFile(older), (std::vector<unsigned char>{'o', 'l', 'd'}));
    } else {
      EXPECT_FALSE(fileExists(older));
    }
    EXPECT_FALSE(log.contains("Dump report written to 'game.ngp.txt'."));
  }
}

// A report that cannot be written (a folder stands at its name) is said, and
// the backup it would have described stays, done.
TEST_F(DumpReportTest, AReportThatCannotBeWrittenLeavesTheBackupDone) {
  const std::vector<unsigned char> image = makeImage(0x80000, "MY GAME     ");
  insertWithImage("official-4m", image);
  ASSERT_TRUE(std::filesystem::create_directory(path("game.ngp.txt")));
  fe.answerFile(path("game.ngp"));

  EXPECT_EQ(backupRom(fe, withReport()), Outcome::Done);

  EXPECT_EQ(readFile(path("game.ngp")), image);
  EXPECT_TRUE(log.contains("Could not write the dump report 'game.ngp.txt'."))
      << log.lines().back();
  EXPECT_FALSE(log.contains("Dump report written to 'game.ngp.txt'."));
  EXPECT_TRUE(std::filesystem::is_directory(path("game.ngp.txt")));
  std::vector<std::string> left;  // no temporary file stays behind
  for (const auto& entry : std::filesystem::directory_iterator(path("")))
    left.push_back(entry.path().filename().u8string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"game.ngp", "game.ngp.txt"}));
}

// Whether this system removes a file its owner may only read, as POSIX does
// (the folder decides there) and Windows does not.
bool readOnlyFileRemovable(const std::string& probe) {
  std::ofstream(std::filesystem::u8path(probe)) << "x";
  std::filesystem::permissions(std::filesystem::u8path(probe), std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::replace);
  std::error_code error;
  const bool removed = std::filesystem::remove(std::filesystem::u8path(probe), error);
  if (!removed) {
    std::filesystem::permissions(std::filesystem::u8path(probe), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    std::filesystem::remove(std::filesystem::u8path(probe), error);
  }
  return removed;
}

// A backup that writes no report leaves no older report of ours beside it,
// which would describe an earlier file; a file of that name that is not ours
// stays as it is.
TEST_F(DumpReportTest, NoReportWrittenRemovesAnOlderReportOfOurs) {
  const std::string ours = "Dump report\nFile: game.ngp\nCRC32: 00000000\n";
  const std::string removed =
      "Removed the older dump report 'game.ngp.txt': it described an earlier backup.";
  const std::string cannot = "Could not write the dump report 'game.ngp.txt'.";
  const std::string kept = "Known dumps: no list to compare with.";
  const struct {
    const char* what;
    std::string older;
    bool asked;
    bool locked;  // the older report may not be written
    Lines tail;   // the log's last lines
  } cases[] = {
      {"not asked, ours", ours, false, false, {removed}},
      {"not asked, a title alone", "Dump report\n", false, false, {removed}},
      {"not asked, a note of the user's", "my notes\n", false, false, {kept}},
      {"not asked, a title of the user's", "Dump report of mine\n", false, false, {kept}},
      {"not asked, shorter than a title", "Dump", false, false, {kept}},
      {"locked", ours, true, true, {cannot, "Reason: Permission denied.", removed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.locked && runningAsSuperuser()) continue;  // the superuser writes any file
    insertCart("official-4m");
    writeFile(path("game.ngp"), {'o', 'l', 'd'});
    const std::string older = path("game.ngp.txt");
    std::filesystem::remove(older);
    writeFile(older, std::vector<unsigned char>(c.older.begin(), c.older.end()));
    if (c.locked)
      std::filesystem::permissions(older, std::filesystem::perms::owner_read,
                                   std::filesystem::perm_options::replace);
    log.clear();
    ScriptedFrontend user;
    user.answerFile(path("game.ngp"));

    EXPECT_EQ(backupRom(user, c.asked ? withReport() : OperationOptions{}), Outcome::Done);

    Lines tail = c.tail;
    // Windows removes no read-only file: the log then says the older report stays.
    if (c.locked && !readOnlyFileRemovable(path("probe")))
      tail.back() = "Could not remove the older dump report 'game.ngp.txt': it describes an "
                    "earlier backup.";
    const Lines all = log.lines();
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(Lines(all.end() - static_cast<long>(tail.size()), all.end()), tail);
    EXPECT_TRUE(log.contains("Replaced the older file 'game.ngp'."));
    const bool gone = tail.back() == removed;
    EXPECT_EQ(fileExists(older), !gone);
    if (!gone) {
      EXPECT_EQ(text(readFile(older)), c.older);
    }
  }
}

// A disk that takes no more bytes: the line says why, and a device at the
// report's name is written to, never removed.
TEST_F(DumpReportTest, AFullDiskUnderTheReportIsSaidWithItsReason) {
  SKIP_WITHOUT(SystemFeature::DeviceFiles);
  insertCart("official-4m");
  ASSERT_EQ(makeSymlink("/dev/full", path("game.ngp.txt")), 0);
  fe.answerFile(path("game.ngp"));

  EXPECT_EQ(backupRom(fe, withReport()), Outcome::Done);

  const Lines all = log.lines();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(Lines(all.end() - 2, all.end()),
            (Lines{"Could not write the dump report 'game.ngp.txt'.",
                   "Reason: No space left on device."}));
  EXPECT_TRUE(std::filesystem::is_symlink(path("game.ngp.txt")));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// Verify ends with its rate: the bytes compared in the fixture's one second.
TEST_F(DumpReportTest, VerifyEndsWithItsRate) {
  const std::vector<unsigned char> image = makeImage(0x80000, "MY GAME     ");
  insertWithImage("official-4m", image);
  const std::string file = path("game.ngp");
  writeFile(file, image);
  fe.answerFile(file);

  EXPECT_EQ(verifyRom(fe), Outcome::Done);

  EXPECT_TRUE(log.contains("Verify: 524288 bytes in 0:01 (512.0 KiB/s)."));
}

// A flash ends its write and its read-back with their rates: a plain flash
// over the whole 4 Mbit file, a changed-only one over the one block that
// differs (a main block, 64 KiB). The changed-only write spans a third
// reading of the clock, the block erase's deadline: two seconds.
TEST_F(DumpReportTest, FlashEndsWithItsWriteAndReadBackRates) {
  const struct {
    const char* what;
    bool changedOnly;
    const char* write;
    const char* readBack;
  } cases[] = {
      {"plain", false, "Write: 524288 bytes in 0:01 (512.0 KiB/s).",
       "Read-back: 524288 bytes in 0:01 (512.0 KiB/s)."},
      {"changed only", true, "Write: 65536 bytes in 0:02 (32.0 KiB/s).",
       "Read-back: 65536 bytes in 0:01 (64.0 KiB/s)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned char> before = makeImage(0x80000, "MY GAME     ");
    std::vector<unsigned char> file = before;
    file[0x10000] ^= 0x5A;
    // An erase done at its first status read: polling under the fixture's
    // clock, a second a reading, would reach the erase's time-out.
    sim::PresetOptions erasedAtOnce;
    erasedAtOnce.timing.blockEraseReads = 0;
    insertWithImage("flash-4m", before, erasedAtOnce);
    const std::string name = path("new.ngp");
    writeFile(name, file);
    ScriptedFrontend user;
    user.answerFile(name);
    OperationOptions options;
    options.changedOnly = c.changedOnly;

    ASSERT_EQ(flashRom(user, options), Outcome::Done);

    std::vector<std::string> rates;
    for (const std::string& line : log.lines())
      if (line.rfind("Write: ", 0) == 0 || line.rfind("Read-back: ", 0) == 0) rates.push_back(line);
    EXPECT_EQ(rates, (std::vector<std::string>{c.write, c.readBack}));
  }
}

}  // namespace
