// The files Backup ROM and Backup Savegame leave: a backup that fails or is
// cancelled over an older file of the same name leaves that file as it was
// and nothing else; one that completes takes the name, the old file's
// permissions and a link's place.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "link/packets.h"
#include "ops/backup_rom.h"
#include "ops/savegame_backup.h"
#include "support/test_system.h"
#include "unit/savegame_fixture.h"

namespace {

using savetest::Bytes;

struct Operation {
  const char* name;
  const char* preset;
  const char* file;
  Outcome (*run)(Frontend&, const OperationOptions&);
  std::function<void(ScriptedFrontend&)> cancel;  // a cancel part-way
  std::uint64_t sizeLimit;                        // a disk that fills part-way
};

const Operation kOperations[] = {
    {"backup_rom", "official-4m", "game.ngp", backupRom,
     [](ScriptedFrontend& fe) { fe.cancelAtEventRound(3); }, 20000},
    {"savegame_backup", "official-2x16m", "save.ngf", backupSaveGame,
     [](ScriptedFrontend& fe) { fe.stopAtTest(3); }, 0x3000},
};

enum class Ending { ReadFails, Cancelled, DiskFull, Completes };

struct Case {
  const char* what;
  Ending ending;
};

const Case kCases[] = {
    {"read_fails", Ending::ReadFails},
    {"cancelled", Ending::Cancelled},
    {"disk_full", Ending::DiskFull},
    {"completes", Ending::Completes},
};

class BackupFiles : public CartFixture {
 protected:
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(path("")))
      all.push_back(entry.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }

  // A cartridge freshly inserted for `op` and a front end that has done nothing yet.
  void freshStart(const Operation& op) {
    insertPreset(op.preset);
    fe = ScriptedFrontend();
    log.clear();
  }

  // `body` once for every operation and ending, each from a fresh start.
  void forEachEnding(const std::function<void(const Operation&, Ending)>& body) {
    for (const Operation& op : kOperations) {
      for (const Case& c : kCases) {
        const std::string name = std::string(op.name) + " " + c.what;
        if (c.ending == Ending::DiskFull && !caseRunsWith(SystemFeature::FileSizeLimits, name))
          continue;
        SCOPED_TRACE(name);
        freshStart(op);
        body(op, c.ending);
      }
    }
  }

  Outcome runEnding(const Operation& op, Ending ending) {
    if (ending == Ending::ReadFails)
      linker().addFault({sim::FaultKind::ShortReply, OP_READ64XN, 3, 1, 10, 0});
    if (ending == Ending::Cancelled) op.cancel(fe);
    if (ending != Ending::DiskFull) return op.run(fe, {});
    FileSizeLimit limit(op.sizeLimit);
    EXPECT_TRUE(limit.ok());
    return op.run(fe, {});
  }
};

const Bytes kOld = savetest::pattern(300, 9);

// Permission bits of `file`, a test failure when it cannot be stat'ed.
unsigned permissions(const std::string& file) {
  std::error_code error;
  const std::filesystem::file_status st = std::filesystem::status(file, error);
  if (error) {
    ADD_FAILURE() << "no file " << file;
    return 0;
  }
  return static_cast<unsigned>(st.permissions()) & 07777;
}

// Whether the system keeps POSIX permission bits to check.
bool checksModes() { return caseRunsWith(SystemFeature::PosixModes, "permission bits"); }

TEST_F(BackupFiles, AnOlderFileSurvivesEveryBackupThatDoesNotComplete) {
  forEachEnding([&](const Operation& op, Ending ending) {
    const std::string file = offerFile(op.file, kOld);
    const bool modes = checksModes();
    if (modes) std::filesystem::permissions(file, static_cast<std::filesystem::perms>(0640));

    const Outcome outcome = runEnding(op, ending);

    EXPECT_EQ(outcome, ending == Ending::Completes ? Outcome::Done : Outcome::Failed);
    EXPECT_EQ(names(), std::vector<std::string>{op.file}) << "no temporary file stays behind";
    const Bytes now = readFile(file);
    const std::string replaced = std::string("Replaced the older file '") + op.file + "'.";
    EXPECT_EQ(log.contains(replaced), ending == Ending::Completes);
    if (ending == Ending::Completes) {
      EXPECT_NE(now, kOld);
      if (modes) {
        EXPECT_EQ(permissions(file), 0640u) << "the replaced file's permissions are kept";
      }
    } else {
      EXPECT_EQ(now, kOld);
    }
    std::filesystem::remove(file);
  });
}

TEST_F(BackupFiles, ANewFileAppearsOnlyComplete) {
  forEachEnding([&](const Operation& op, Ending ending) {
    fe.answerFile(path(op.file));

    const bool done = runEnding(op, ending) == Outcome::Done;

    EXPECT_EQ(done, ending == Ending::Completes);
    EXPECT_EQ(names(), done ? std::vector<std::string>{op.file} : std::vector<std::string>{});
    EXPECT_FALSE(log.contains(std::string("Replaced the older file '") + op.file + "'."));
    if (done && checksModes()) {
      EXPECT_EQ(permissions(path(op.file)), 0666u & ~creationMask()) << "as a newly created file";
    }
    std::filesystem::remove(path(op.file));
  });
}

// A link chosen as the target stays a link: the file it points to is replaced.
TEST_F(BackupFiles, ALinkKeepsPointingAtTheBackup) {
  SKIP_WITHOUT(SystemFeature::SymbolicLinks);
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    freshStart(op);
    writeFile(path("real"), kOld);
    ASSERT_EQ(makeSymlink("real", path(op.file)), 0);
    fe.answerFile(path(op.file));

    EXPECT_EQ(op.run(fe, {}), Outcome::Done);

    EXPECT_TRUE(std::filesystem::is_symlink(path(op.file)));
    EXPECT_NE(readFile(path("real")), kOld);
    std::vector<std::string> expected = {"real", op.file};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    std::filesystem::remove(path(op.file));
    std::filesystem::remove(path("real"));
  }
}

// A pipe chosen as the target with nobody reading it: refused at once rather
// than waited on for ever, and left in place.
TEST_F(BackupFiles, APipeWithoutAReaderIsRefusedAtOnce) {
  SKIP_WITHOUT(SystemFeature::Fifos);
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    freshStart(op);
    ASSERT_EQ(makeFifo(path(op.file)), 0);
    fe.answerFile(path(op.file));

    EXPECT_EQ(op.run(fe, {}), Outcome::Failed);

    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(path(op.file))));
    EXPECT_EQ(names(), std::vector<std::string>{op.file});
    std::filesystem::remove(path(op.file));
  }
}

}  // namespace
