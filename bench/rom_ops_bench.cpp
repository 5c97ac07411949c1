// Backup, Verify and Flash of a 2 x 16 Mbit cartridge through the in-process
// linker: what the program spends against what the USB bus needs for the
// same packets.
//
// Columns:
//   wall, cpu   the whole operation, detection and erase included. The
//               emulated linker and flash chips run in this process, so
//               both are upper bounds of the program's own time.
//   transfers   bulk transfers made (one 64-byte packet each).
//   minimum     the protocol's minimum for moving 4 MiB: one packet per 64
//               bytes, plus one command per largest request (255 packets,
//               never across the chips' border), plus one reply per
//               flash-write request. Detection and erase polls come on top.
//   at size     the same minimum for the request size the operation uses
//               (128 packets for Backup and Verify, Write_N for Flash).
//   wire        the transfers at USB full speed: 19 packets per 1 ms frame.
//   cpu/wire    the share of the wire time the program spends itself.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cart/settings.h"
#include "link/connection.h"
#include "link/log.h"
#include "ops/backup_rom.h"
#include "ops/flash_rom.h"
#include "ops/frontend.h"
#include "ops/verify_rom.h"
#include "sim/cartridge.h"
#include "sim/fake_libusb.h"
#include "sim/linker.h"

namespace {

constexpr unsigned int CART_BYTES = 4u << 20;
constexpr unsigned int DATA_PACKETS = CART_BYTES / 64;
constexpr unsigned int MAX_PACKETS_PER_REQUEST = 255;
constexpr double PACKETS_PER_MS = 19.0;
constexpr int RUNS = 3;

// Answers one file and never cancels.
class BenchFrontend : public Frontend {
 public:
  explicit BenchFrontend(std::string file) : file_(std::move(file)) {}
  std::string chooseFile(const char*, const char*, FileMode, const char*) override { return file_; }
  unsigned int askNumber(const char*) override { return 0xFFFFFFFFu; }
  void progressOpen(const char*) override { shown_ = true; }
  void progressSet(float) override {}
  void handleEvents() override {}
  bool progressShown() override { return shown_; }
  void progressClose() override { shown_ = false; }

 private:
  std::string file_;
  bool shown_ = false;
};

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Row {
  std::string name;
  unsigned long minimum;
  unsigned long atSize;
  std::function<bool(Frontend&)> op;
  std::string file;
};

struct Measure {
  double wall = 0, cpu = 0;
  long transfers = 0;
  bool ok = false;
};

// One emulated cartridge and linker for the whole run, as on the desk.
class Rig {
 public:
  Rig() {
    std::string error;
    cart_ = sim::makePreset("flash-2x16m", {}, &error);
    if (!cart_) {
      std::fprintf(stderr, "preset: %s\n", error.c_str());
      std::exit(1);
    }
    linker_ = std::make_unique<sim::Linker>(*cart_);
    sim::fakeusb::attach(linker_.get());
    setLogSink([this](const std::string& line) { last_ = line; });
    if (!openLinker()) {
      std::fprintf(stderr, "linker did not open\n");
      std::exit(1);
    }
  }
  ~Rig() { closeLinker(); }

  Measure run(const Row& row) {
    BenchFrontend fe(row.file);
    const long before = sim::fakeusb::calls().bulk;
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    Measure m;
    m.ok = row.op(fe);
    m.cpu = cpuSeconds() - cpu0;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    m.transfers = sim::fakeusb::calls().bulk - before;
    if (!m.ok) std::fprintf(stderr, "%s failed: %s\n", row.name.c_str(), last_.c_str());
    return m;
  }

 private:
  std::unique_ptr<sim::Cartridge> cart_;
  std::unique_ptr<sim::Linker> linker_;
  std::string last_;
};

std::string writeImage(const std::string& path) {
  std::mt19937 gen(2024);
  std::vector<unsigned char> image(CART_BYTES);
  for (auto& b : image) b = static_cast<unsigned char>(gen());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size()) std::exit(1);
  std::fclose(f);
  return path;
}

// Requests of at most 255 packets that do not cross from chip 0 to chip 1.
unsigned long commandsFor(unsigned int packetsPerRequest) {
  const unsigned long perChip = DATA_PACKETS / 2;
  return 2 * ((perChip + packetsPerRequest - 1) / packetsPerRequest);
}

Measure median(Rig& rig, const Row& row) {
  std::vector<Measure> runs;
  for (int i = 0; i < RUNS; ++i) runs.push_back(rig.run(row));
  std::sort(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.wall < b.wall; });
  return runs[RUNS / 2];
}

}  // namespace

int main() {
  const std::string dir = "/tmp/vt_bench_" + std::to_string(getpid());
  std::string mk = "mkdir -p " + dir;
  if (std::system(mk.c_str()) != 0) return 1;
  const std::string rom = writeImage(dir + "/image.ngp");
  const std::string backup = dir + "/backup.ngp";
  const unsigned long readMin = DATA_PACKETS + commandsFor(MAX_PACKETS_PER_REQUEST);
  const unsigned long writeMin = DATA_PACKETS + 2 * commandsFor(MAX_PACKETS_PER_REQUEST);
  const unsigned long readAt128 = DATA_PACKETS + commandsFor(128);
  auto writeAt = [](unsigned int n) { return DATA_PACKETS + 2 * commandsFor(n / 64); };

  Rig rig;
  auto flashWith = [](unsigned int n) {
    return [n](Frontend& fe) {
      write_N = n;
      return flashRom(fe);
    };
  };
  const std::vector<Row> rows = {
      {"Flash ROM (Write_N 512)", writeMin, writeAt(512), flashWith(512), rom},
      {"Flash ROM (Write_N 1024)", writeMin, writeAt(1024), flashWith(1024), rom},
      {"Backup ROM", readMin, readAt128, backupRom, backup},
      {"Verify ROM", readMin, readAt128, verifyRom, rom},
  };

  std::printf("2 x 16 Mbit cartridge (4 MiB), in-process linker, median of %d runs\n", RUNS);
  std::printf("%-26s %9s %9s %10s %9s %9s %8s %9s %9s\n", "operation", "wall ms", "cpu ms",
              "transfers", "minimum", "at size", "made/min", "wire ms", "cpu/wire");
  int failures = 0;
  for (const Row& row : rows) {
    const Measure m = median(rig, row);
    failures += m.ok ? 0 : 1;
    const double wireMs = static_cast<double>(m.transfers) / PACKETS_PER_MS;
    std::printf("%-26s %9.1f %9.1f %10ld %9lu %9lu %8.3f %9.1f %9.3f%s\n", row.name.c_str(),
                m.wall * 1e3, m.cpu * 1e3, m.transfers, row.minimum, row.atSize,
                static_cast<double>(m.transfers) / static_cast<double>(row.minimum), wireMs,
                m.cpu * 1e3 / wireMs, m.ok ? "" : "  FAILED");
  }
  resetSettings();
  std::remove(rom.c_str());
  std::remove(backup.c_str());
  rmdir(dir.c_str());
  return failures == 0 ? 0 : 1;
}
