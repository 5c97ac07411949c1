// A file another program holds open (Windows: one that shares it with
// nobody): a backup onto it is refused before the cartridge is read, or, held
// only once the read began, fails with the reason and keeps the older file;
// reading it says why too. The wording of the reason on every system.
#include <cerrno>
#include <filesystem>
#include <optional>

#include "ops/backup_rom.h"
#include "ops/file_reason.h"
#include "ops/verify_rom.h"
#include "rom_ops_fixture.h"
#include "support/test_system.h"

namespace {

using Lines = std::vector<std::string>;
const std::vector<unsigned char> kOlder = {1, 2, 3, 4};
const char* const kInUse = "Reason: it is in use by another program.";

TEST(FileReason, ABusyFileIsInUseByAnotherProgram) {
  EXPECT_EQ(systemReason(EBUSY), kInUse);
  EXPECT_EQ(systemReason(ENOENT), "Reason: No such file or directory.");
}

class HeldFileTest : public RomOpsTest {
 protected:
  // The names in the scratch folder: no temporary file stays behind.
  Lines names() const {
    Lines all;
    for (const auto& entry : std::filesystem::directory_iterator(path("")))
      all.push_back(entry.path().filename().string());
    return all;
  }
};

TEST_F(HeldFileTest, ABackupOntoItIsRefusedBeforeTheRead) {
  SKIP_WITHOUT(SystemFeature::HeldFiles);
  insertCart("official-4m");
  const std::string file = path("held.ngp");
  writeFile(file, kOlder);
  fe.answerFile(file);
  HeldFile held(file);
  ASSERT_TRUE(held.ok());

  EXPECT_EQ(backupRom(fe), Outcome::Failed);

  EXPECT_EQ(linesFrom("Can't open file!"),
            (Lines{"Can't open file!", "Could not create '" + file + "'.", kInUse}));
  EXPECT_TRUE(reads().empty());
  EXPECT_TRUE(fe.progressTitles().empty());
  held.release();
  EXPECT_EQ(readFile(file), kOlder);
  EXPECT_EQ(names(), Lines{"held.ngp"});
}

// Another program opens it while the cartridge is read: the whole read, then
// the reason, and the older file as it was.
TEST_F(HeldFileTest, HeldDuringTheReadTheBackupFailsAndKeepsTheOlderFile) {
  SKIP_WITHOUT(SystemFeature::HeldFiles);
  insertCart("official-4m");
  const std::string file = path("held.ngp");
  writeFile(file, kOlder);
  fe.answerFile(file);
  std::optional<HeldFile> held;
  fe.onProgressOpen = [&](const std::string&) { held.emplace(file); };

  EXPECT_EQ(backupRom(fe), Outcome::Failed);

  EXPECT_EQ(linesFrom("Backing up ROM to 'held.ngp'"),
            (Lines{"Backing up ROM to 'held.ngp'", "Could not write to 'held.ngp'.", kInUse,
                   "Backup aborted. Deleting the backup file.",
                   "Kept the older file 'held.ngp' as it was."}));
  EXPECT_EQ(reads().size(), 64u) << "the whole cartridge was read";
  ASSERT_TRUE(held && held->ok());
  held.reset();
  EXPECT_EQ(readFile(file), kOlder);
  EXPECT_EQ(names(), Lines{"held.ngp"});
}

TEST_F(HeldFileTest, ReadingItSaysWhy) {
  SKIP_WITHOUT(SystemFeature::HeldFiles);
  insertCart("official-4m");
  const std::string file = path("held.ngp");
  writeFile(file, kOlder);
  fe.answerFile(file);
  HeldFile held(file);
  ASSERT_TRUE(held.ok());

  EXPECT_EQ(verifyRom(fe), Outcome::Failed);

  EXPECT_EQ(lines(), (Lines{"Failed to open 'held.ngp'", kInUse}));
  EXPECT_TRUE(reads().empty());
}

}  // namespace
