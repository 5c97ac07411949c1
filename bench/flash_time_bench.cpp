// How long Flash ROM and Backup ROM of a 2 x 16 Mbit flash cartridge (4 MiB,
// 70 blocks) would take on real hardware: the modelled clock of the emulated
// linker and chips (sim/model_clock.h), which counts full-speed USB frames for
// the packets and the chips' typical busy times (byte program 9 us, block
// erase 0.7 s, chip erase 0.7 s a block), not the time this process spends.
//
// Rows, each with Write_N 512 and Turbo as the default settings give:
//   full flash, random 4 MiB      the baseline: "today's full flash"
//   full flash, 512 KiB ROM       padded to 4 MiB with 0xFF
//   changed-only, 3 blocks        the cartridge first holds the random image;
//                                 the file differs in three blocks, in both chips
//   changed-only, identical file  the cartridge already holds the file
//   changed-only onto blank       the padded ROM, and the 512 KiB ROM file
//                                 alone, onto a blank cartridge: its blocks
//                                 read blank, so none is erased
//   backup, 4 MiB
// The ratio column is to today's full flash of the same file. Today's full
// flash sends every byte of the file, so for a 4 MiB file it takes what the
// random image's full flash takes (random data has no request of only 0xFF
// bytes): that row is the baseline for every row.
//
// Goals, reported and not enforced: 3 blocks changed at most 15 % of the full
// flash; the identical file at most 1.1 times the backup; the padded 512 KiB
// ROM at most 40 % of today's full flash; changed-only onto a blank cartridge,
// the padded 512 KiB ROM erases nothing and takes at most 13 % of it. Exit
// status 0 when every operation succeeded.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cart/settings.h"
#include "emulated_desk.h"
#include "link/log.h"
#include "ops/backup_rom.h"
#include "ops/flash_rom.h"
#include "sim/fake_libusb.h"
#include "sim/linker.h"

namespace {

constexpr unsigned int CART_BYTES = 4u << 20;
constexpr unsigned int SMALL_ROM_BYTES = 512u << 10;
constexpr unsigned int CHIP_BYTES = CART_BYTES / 2;
// Blocks of the changed file that differ: a 64 KiB block of chip 0, its
// 16 KiB boot block at the top, and a 64 KiB block of chip 1.
constexpr unsigned int CHANGED_BLOCKS[][2] = {
    {0x20000, 0x10000}, {0x1FC000, 0x4000}, {CHIP_BYTES + 0x110000, 0x10000}};

// Answers the file and nothing else; the progress it is shown goes nowhere.
class FileFrontend : public Frontend {
 public:
  explicit FileFrontend(std::string file) : file_(std::move(file)) {}
  std::string chooseFile(const char*, const char*, FileMode, const char*) override { return file_; }
  unsigned int askNumber(const char*) override { return NO_NUMBER; }
  void progressOpen(const char*, unsigned long, Unit) override {}
  void progressSet(unsigned long) override {}
  void handleEvents() override {}
  bool progressShown() override { return true; }
  void progressClose() override {}

 private:
  std::string file_;
};

using Bytes = std::vector<unsigned char>;

Bytes randomBytes(unsigned int size) {
  std::mt19937 gen(2024);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<unsigned char>(gen());
  return bytes;
}

Bytes padded(Bytes rom) {
  rom.resize(CART_BYTES, 0xFF);
  return rom;
}

Bytes withChangedBlocks(Bytes image) {
  for (const auto& block : CHANGED_BLOCKS)
    for (unsigned int i = block[0]; i < block[0] + block[1]; ++i) image[i] ^= 0xA5;
  return image;
}

std::string writeFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::fclose(f);
  return path;
}

// The emulated cartridge and linker behind an open connection, as on the desk.
class Rig {
 public:
  Rig() {
    setLogSink([this](const std::string& line) { lastLine_ = line; });
    desk_.openConnection();
  }
  ~Rig() { setLogSink(nullptr); }

  // Modelled seconds of the operation; negative when it failed.
  double seconds(const char* name, const std::function<Outcome(Frontend&)>& op,
                 const std::string& file) {
    FileFrontend fe(file);
    const long long start = desk_.linker->clock().micros();
    if (op(fe) != Outcome::Done) {
      std::fprintf(stderr, "%s failed: %s\n", name, lastLine_.c_str());
      return -1;
    }
    return static_cast<double>(desk_.linker->clock().micros() - start) * 1e-6;
  }

  // Every cell erased, as a new or wiped cartridge comes.
  void blankCart() { desk_.cart->loadRom({}, nullptr); }

  long blockErases() const {
    long n = 0;
    for (int chip = 0; chip < sim::Cartridge::kPositions; ++chip)
      n += desk_.cart->chip(chip)->counters().blockErases;
    return n;
  }

 private:
  EmulatedDesk desk_;
  std::string lastLine_;
};

Outcome flashFull(Frontend& fe) { return flashRom(fe); }

Outcome flashChanged(Frontend& fe) {
  OperationOptions options;
  options.changedOnly = true;
  return flashRom(fe, options);
}

Outcome backup(Frontend& fe) { return backupRom(fe); }

struct Goal {
  const char* text;
  double value;
  double most;
};

}  // namespace

int main() {
  const std::string dir = "/tmp/vt_flash_time_" + std::to_string(getpid());
  const std::string mk = "mkdir -p " + dir;
  if (std::system(mk.c_str()) != 0) return 1;
  const Bytes image = randomBytes(CART_BYTES);
  const std::string randomFile = writeFile(dir + "/random.ngp", image);
  const std::string paddedFile =
      writeFile(dir + "/padded.ngp", padded(randomBytes(SMALL_ROM_BYTES)));
  const std::string smallFile = writeFile(dir + "/small.ngp", randomBytes(SMALL_ROM_BYTES));
  const std::string changedFile = writeFile(dir + "/changed.ngp", withChangedBlocks(image));
  const std::string backupFile = dir + "/backup.ngp";

  resetSettings();
  Rig rig;
  int failures = 0;
  auto measure = [&](const char* name, Outcome (*op)(Frontend&), const std::string& file) {
    const double s = rig.seconds(name, op, file);
    failures += s < 0 ? 1 : 0;
    return s;
  };
  const double full = measure("full flash, random 4 MiB", flashFull, randomFile);
  const double small = measure("full flash, 512 KiB ROM", flashFull, paddedFile);
  measure("full flash, random 4 MiB, again", flashFull, randomFile);  // the changed-only start
  const double changed = measure("changed-only, 3 blocks", flashChanged, changedFile);
  const double identical = measure("changed-only, identical file", flashChanged, changedFile);
  // Block erases made onto a blank cartridge, which needs none.
  long blankErases = 0;
  auto ontoBlank = [&](const char* name, const std::string& file) {
    rig.blankCart();
    const long before = rig.blockErases();
    const double s = measure(name, flashChanged, file);
    blankErases += rig.blockErases() - before;
    return s;
  };
  const double paddedOntoBlank = ontoBlank("changed-only, padded 512 KiB ROM, blank", paddedFile);
  const double smallOntoBlank = ontoBlank("changed-only, 512 KiB ROM file, blank", smallFile);
  const double backedUp = measure("backup, 4 MiB", backup, backupFile);

  std::printf("2 x 16 Mbit flash cartridge (4 MiB, 70 blocks), modelled time of real hardware\n");
  std::printf("%-46s %9s %9s\n", "operation", "seconds", "x full");
  const struct {
    const char* name;
    double seconds;
  } rows[] = {
      {"full flash, random 4 MiB (today's full flash)", full},
      {"full flash, 512 KiB ROM padded with 0xFF", small},
      {"changed-only flash, 3 of 70 blocks changed", changed},
      {"changed-only flash, identical file", identical},
      {"changed-only, padded 512 KiB ROM, blank cart", paddedOntoBlank},
      {"changed-only, 512 KiB ROM file, blank cart", smallOntoBlank},
      {"backup, 4 MiB", backedUp},
  };
  for (const auto& row : rows)
    std::printf("%-46s %9.2f %8.1f%%\n", row.name, row.seconds, 100.0 * row.seconds / full);

  const Goal goals[] = {
      {"3 blocks changed <= 15 % of full flash", changed / full, 0.15},
      {"identical file <= 1.1 x backup", identical / backedUp, 1.1},
      {"padded 512 KiB ROM <= 40 % of today's full flash", small / full, 0.40},
      {"it changed-only onto blank <= 13 % of full flash", paddedOntoBlank / full, 0.13},
      {"block erases onto the blank cartridge (none)", static_cast<double>(blankErases), 0},
  };
  std::printf("goals\n");
  for (const Goal& g : goals)
    std::printf("  %-50s %6.3f  %s\n", g.text, g.value, g.value <= g.most ? "PASS" : "FAIL");

  std::remove(randomFile.c_str());
  std::remove(paddedFile.c_str());
  std::remove(smallFile.c_str());
  std::remove(changedFile.c_str());
  std::remove(backupFile.c_str());
  rmdir(dir.c_str());
  return failures == 0 ? 0 : 1;
}
