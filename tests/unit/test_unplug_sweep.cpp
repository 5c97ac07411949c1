// The linker unplugged at many points of every operation, including every
// point where the log or a progress window shows a new step. A dry run counts
// the operation's packets and where its steps begin; then each run pulls the
// cable after k of them. Every run must fail, claim nothing, log no line a
// good run does not log other than failures, say once that the linker is
// gone, keep older files, and leave a restore's safety copy wherever the
// cartridge was changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cart/cart_state.h"
#include "cart/settings.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "link/log.h"
#include "link/usb_exchange.h"
#include "ops/backup_rom.h"
#include "ops/flash_rom.h"
#include "ops/image_report.h"
#include "ops/peek_poke.h"
#include "ops/savegame_backup.h"
#include "ops/savegame_restore.h"
#include "ops/verify_rom.h"
#include "unit/savegame_fixture.h"

namespace {

namespace fs = std::filesystem;
using savetest::Bytes;

// Ends the test program when one run takes far longer than any should: a
// hang is a fault the sweep looks for, and it must not stall the suite.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // A new run begins.
  void start(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    what_ = what;
    deadline_ = std::chrono::steady_clock::now() + limit_;
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && !stop_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        std::fprintf(stderr, "Hung: %s\n", what_.c_str());
        std::_Exit(1);
      }
    }
  }

  std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::string what_ = "start";
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + limit_;
  std::thread thread_;
};

enum class Op {
  Info,
  Protect,
  Backup,
  BackupTwice,
  Verify,
  Flash,
  SaveBackup,
  SaveRestore,
  Peek,
  Poke
};

struct SweepCase {
  const char* name;
  Op op;
  const char* preset;
  unsigned int writeN = 0x200;
  unsigned char turbo = TURBO_OFF;
};

// Flash ROM in each family of write requests, and with Turbo where it
// changes the requests (the byte modes) or only their flag.
const SweepCase kCases[] = {
    {"info", Op::Info, "official-2x16m"},
    {"protect", Op::Protect, "official-2x16m"},
    {"backup", Op::Backup, "official-4m"},
    {"backup, read twice", Op::BackupTwice, "official-4m"},
    {"verify", Op::Verify, "official-4m"},
    {"flash byte", Op::Flash, "flash-4m", 1, TURBO_OFF},
    {"flash turbo byte", Op::Flash, "flash-4m", 1, TURBO_ON},
    {"flash 7 bytes", Op::Flash, "flash-4m", 7, TURBO_OFF},
    {"flash 32 bytes", Op::Flash, "flash-4m", 32, TURBO_OFF},
    {"flash 32 bytes turbo", Op::Flash, "flash-4m", 32, TURBO_ON},
    {"flash 64x4", Op::Flash, "flash-4m", 256, TURBO_OFF},
    {"flash 64x4 turbo", Op::Flash, "flash-4m", 256, TURBO_ON},
    {"save-backup", Op::SaveBackup, "official-4m"},
    {"save-restore", Op::SaveRestore, "official-4m"},
    {"peek", Op::Peek, "flash-4m"},
    {"poke", Op::Poke, "flash-4m"},
};

// The save data a restore writes: part of the 4 Mbit game cartridge's save
// block (0x60000 to 0x6FFFF), so the bytes around it are read and kept too.
constexpr unsigned int kSaveBlockStart = 0x60000, kSaveBlockEnd = 0x70000;
const Bytes& restoredSave() {
  static const Bytes file = savetest::saveFile({{0x261000, savetest::pattern(0x2000, 9)}});
  return file;
}
const Bytes kOlderFile = {'o', 'l', 'd', 'e', 'r'};

// Lines that say an operation did its job, or show a value it read.
bool claimsSuccess(Op op, const std::string& line) {
  auto startsWith = [&](const char* s) { return line.rfind(s, 0) == 0; };
  const std::string done = "done.";
  const bool endsDone =
      line.size() >= done.size() && line.compare(line.size() - done.size(), done.size(), done) == 0;
  return endsDone || startsWith("Backup done") || startsWith("Verified") ||
         startsWith("Byte at address") || (op == Op::Info && startsWith("Header:"));
}

// Lines that name a failure, and empty ones: the only lines an unplugged run
// may add to those of a run that went well. Any other new line would show a
// value made from a failed read ("ManufID = 0x00", "Unprotected", a byte).
bool namesFailure(const std::string& line) {
  for (const char* word : {"fail", "Fail", "abort", "LIBUSB", "disconnected", "no longer connected",
                           "incomplete", "Wut?!", "Not able", "could not", "did not",
                           "safety copy '", "To mend the cartridge", "Kept the older file"})
    if (line.find(word) != std::string::npos) return true;
  return line.empty() || line.rfind("Compared ", 0) == 0;
}

struct SweepRun {
  bool succeeded = false;
  long packets = 0;           // the linker's packets during the operation
  std::set<long> stepStarts;  // packet counts where a line or a window appeared
  std::vector<std::string> lines;
};

class UnplugSweep : public CartFixture {
 protected:
  void SetUp() override {
    CartFixture::SetUp();
    previousSink_ = setLogSink([this](const std::string& line) {
      outcome_.lines.push_back(line);
      outcome_.stepStarts.insert(packetsSoFar());
    });
  }
  void TearDown() override {
    setLogSink(std::move(previousSink_));
    CartFixture::TearDown();
  }

  // One run of the case on a fresh cartridge and files; unplugAt < 0: never.
  SweepRun run(const SweepCase& c, long unplugAt) {
    resetSettings();
    resetCartState();
    write_N = c.writeN;
    G_unlockBypassMode = c.turbo;
    std::error_code ignored;
    fs::remove_all(path("work"), ignored);
    fs::remove_all(copiesDir(), ignored);
    fs::create_directories(path("work"));
    sim::PresetOptions options;
    options.timing.programReads = 0;  // the turbo byte mode never polls
    insertPreset(c.preset, options);
    before_ = dump();
    StepFrontend front(*this);
    answer(c, front);
    outcome_ = SweepRun{};
    base_ = linker().packets();
    if (unplugAt >= 0) linker().unplugAfter(unplugAt);
    outcome_.succeeded = perform(c.op, front);
    outcome_.packets = packetsSoFar();
    return outcome_;
  }

  std::string target() const { return path("work/target"); }
  std::vector<std::string> workFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path("work")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<fs::path> safetyCopies() const {
    std::vector<fs::path> copies;
    if (!fs::exists(copiesDir())) return copies;
    for (const auto& e : fs::directory_iterator(copiesDir())) copies.push_back(e.path());
    return copies;
  }

  Bytes before_;

 private:
  // Also notes where each progress window opens and closes.
  class StepFrontend : public ScriptedFrontend {
   public:
    explicit StepFrontend(UnplugSweep& t) : t_(t) {}
    void progressOpen(const char* title, unsigned long total, Unit unit) override {
      t_.outcome_.stepStarts.insert(t_.packetsSoFar());
      ScriptedFrontend::progressOpen(title, total, unit);
    }
    void progressClose() override {
      t_.outcome_.stepStarts.insert(t_.packetsSoFar());
      ScriptedFrontend::progressClose();
    }

   private:
    UnplugSweep& t_;
  };

  long packetsSoFar() const { return emu ? emu->linker().packets() - base_ : 0; }

  void answer(const SweepCase& c, ScriptedFrontend& front) {
    switch (c.op) {
      case Op::Backup:
      case Op::BackupTwice:
      case Op::SaveBackup:
        writeFile(target(), kOlderFile);
        front.answerFile(target());
        break;
      case Op::Verify:
        writeFile(target(), before_);
        front.answerFile(target());
        break;
      case Op::Flash:
        writeFile(target(), savetest::pattern(0x4000, 5));
        front.answerFile(target());
        break;
      case Op::SaveRestore:
        writeFile(target(), restoredSave());
        front.answerFile(target());
        break;
      case Op::Peek: front.answerNumber(0x24); break;
      case Op::Poke:
        front.answerNumber(0x5555);
        front.answerNumber(0xF0);
        break;
      default: break;
    }
  }

  static bool perform(Op op, Frontend& front) {
    switch (op) {
      // The report buttons have no result of their own: the command line's is theirs.
      case Op::Info: return runCommand(OperationId::Info, front) == EXIT_OK;
      case Op::Protect: return runCommand(OperationId::Protect, front) == EXIT_OK;
      case Op::Backup: return backupRom(front) == Outcome::Done;
      case Op::BackupTwice: {
        OperationOptions twice;
        twice.passes = 2;
        return backupRom(front, twice) == Outcome::Done;
      }
      case Op::Verify: return verifyRom(front) != Outcome::Failed;
      // The GUI's options: flashed files carry no licence, which it only warns of.
      case Op::Flash: return flashRom(front) == Outcome::Done;
      case Op::SaveBackup: return backupSaveGame(front) == Outcome::Done;
      case Op::SaveRestore: return restoreSaveGame(front) == Outcome::Done;
      case Op::Peek: return peekByte(front) == Outcome::Done;
      case Op::Poke: return pokeByte(front) == Outcome::Done;
    }
    return false;
  }

  SweepRun outcome_;
  long base_ = 0;
  LogSink previousSink_;
};

// Every packet of a short run; otherwise two dozen spread over the run and
// the packets on either side of every step's start.
std::vector<long> unplugPoints(const SweepRun& dry) {
  std::set<long> points;
  constexpr long kSpread = 24;
  if (dry.packets <= 2 * kSpread)
    for (long k = 0; k < dry.packets; ++k) points.insert(k);
  for (long i = 0; i < kSpread; ++i) points.insert(dry.packets * i / kSpread);
  for (long start : dry.stepStarts)
    for (long k = start - 1; k <= start + 1; ++k)
      if (k >= 0 && k < dry.packets) points.insert(k);
  points.insert(dry.packets - 1);
  return {points.begin(), points.end()};
}

long count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// Timing lines count whole seconds, which two runs may straddle differently.
std::string secondsBlanked(const std::string& line) {
  const std::size_t end = line.rfind(" seconds");
  if (end == std::string::npos) return line;
  std::size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(line[start - 1]))) --start;
  return line.substr(0, start) + "#" + line.substr(end);
}

bool dryRunHas(const std::vector<std::string>& dry, const std::string& line) {
  return std::any_of(dry.begin(), dry.end(), [&](const std::string& d) {
    return secondsBlanked(d) == secondsBlanked(line);
  });
}

bool anyLineHas(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(UnplugSweep, EveryOperationFailsCleanlyWhereverTheCableIsPulled) {
  Watchdog watchdog(std::chrono::seconds(30));
  for (const SweepCase& c : kCases) {
    SCOPED_TRACE(c.name);
    watchdog.start(std::string(c.name) + ", dry run");
    const SweepRun dry = run(c, -1);
    ASSERT_TRUE(dry.succeeded) << ::testing::PrintToString(dry.lines);
    Bytes dryCopy;
    if (c.op == Op::SaveRestore) {
      ASSERT_EQ(safetyCopies().size(), 1u);
      dryCopy = readFile(safetyCopies()[0].string());
    }
    const std::vector<long> points = unplugPoints(dry);
    EXPECT_GE(points.size(), std::min<std::size_t>(20, dry.packets));
    for (long k : points) {
      SCOPED_TRACE("unplugged after " + std::to_string(k) + " of " + std::to_string(dry.packets) +
                   " packets");
      watchdog.start(std::string(c.name) + ", unplugged after " + std::to_string(k));
      const SweepRun out = run(c, k);
      const std::string log = ::testing::PrintToString(out.lines);
      EXPECT_FALSE(out.succeeded) << log;
      for (const auto& line : out.lines) {
        EXPECT_FALSE(claimsSuccess(c.op, line)) << line;
        EXPECT_TRUE(namesFailure(line) || dryRunHas(dry.lines, line)) << line;
      }
      EXPECT_EQ(count(out.lines, LINKER_GONE_LINE), 1) << log;
      EXPECT_LE(count(out.lines, "Error: LIBUSB_ERROR_NO_DEVICE"), 1) << log;
      const Bytes after = dump();
      const bool changed = after != before_;
      switch (c.op) {
        case Op::Backup:
        case Op::BackupTwice:
        case Op::SaveBackup:
          EXPECT_EQ(readFile(target()), kOlderFile);
          EXPECT_EQ(workFiles(), std::vector<std::string>{"target"}) << "no temporary file left";
          EXPECT_FALSE(changed);
          break;
        case Op::Flash:
          if (anyLineHas(out.lines, "Nothing was erased")) {
            EXPECT_FALSE(changed) << log;
          }
          break;
        case Op::SaveRestore: {
          // Only the save block may change, and only with a whole copy of it
          // kept; a restore that says it changed nothing did not.
          EXPECT_TRUE(std::equal(after.begin(), after.begin() + kSaveBlockStart, before_.begin()));
          EXPECT_TRUE(std::equal(after.begin() + kSaveBlockEnd, after.end(),
                                 before_.begin() + kSaveBlockEnd));
          const auto copies = safetyCopies();
          EXPECT_LE(copies.size(), 1u);
          for (const auto& copy : copies) EXPECT_EQ(readFile(copy.string()), dryCopy);
          if (changed) {
            EXPECT_EQ(copies.size(), 1u) << log;
            EXPECT_TRUE(anyLineHas(out.lines, "Safety copy of the save data before erasing"));
            // Written whole, the save may still not have been read back.
            EXPECT_TRUE(anyLineHas(out.lines, "incomplete") ||
                        anyLineHas(out.lines, "written but not checked"))
                << log;
          }
          if (anyLineHas(out.lines, "nothing on the cartridge was changed")) {
            EXPECT_FALSE(changed) << log;
          }
          break;
        }
        case Op::Poke: break;  // a bare bus cycle: the chip may have taken it
        default: EXPECT_FALSE(changed); break;
      }
    }
  }
}

}  // namespace
