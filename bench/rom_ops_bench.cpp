// Backup, Verify and Flash of a 2 x 16 Mbit cartridge (4 MiB) through the
// in-process linker, with the GUI front end driven for real: its progress
// window, its event rounds and its message log in the main window. Needs an X
// display; bench/run.sh gives it one.
//
// What the program spends is set against what the USB full-speed bus needs
// for the same packets. The GUI paces its rounds by a clock, and here that
// clock runs at the bus's streaming limit, so the GUI draws as often as it
// would on a real linker, not as often as a run of a few milliseconds allows.
//
// Columns:
//   transfers   libusb bulk transfers made; per MiB of the cartridge.
//   packets     64-byte packets on the wire (a short one counts whole).
//   protocol    the packets the request size needs for the 4 MiB alone:
//               128-packet reads for Backup and Verify, Write_N for Flash
//               and then its read-back in 128-packet reads, one command
//               each and one reply per flash write; detection and erase
//               polls come on top.
//   stream ms   packets at the streaming limit: 19 packets per 1 ms frame.
//   frames ms   the bus modelled frame by frame: each synchronous transfer
//               starts in a new 1 ms frame and carries at most 19 packets in
//               each; an IN transfer submitted before its request's OUT
//               transfer goes on in the OUT's last frame. "x stream" is its
//               ratio to the streaming limit.
//   rounds      the GUI's event rounds (toolkit checks) during the run.
//   cpu ms      the process's CPU time for the operation, from its button to
//               the GUI idle again: the progress window gone and the event
//               rounds after it, which draw the log's new lines.
//   linker ms   CPU time of the same transfers replayed into the libusb
//               stand-in without the program: the emulated linker and flash
//               chips, which run in this process.
//   own ms      cpu minus linker: the program itself, front end included;
//               "own/stream" is its share of the streaming wire time.
// The two Backup ROM rows with a trace record every packet into a trace file
// (plain, then gzip) as VANTERRA_TRACE would; what they cost over the plain
// Backup ROM, against its stream ms, is printed below the table.
// A first, unmeasured run of each operation records its transfers for the
// replay; the measured runs only count them. The operations run with the
// GUI's options (a backup writes its dump report) and look the known dumps up
// in the shipped lists, copied beside this program as beside the programs.
#include <libusb.h>
#include <time.h>
#include <unistd.h>

#include <FL/Fl.H>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/callbacks.h"
#include "app/gui_frontend.h"
#include "app/log_browser.h"
#include "app/main_window.h"
#include "app/toolkit_lock.h"
#include "cart/settings.h"
#include "emulated_desk.h"
#include "link/connection.h"
#include "link/packets.h"
#include "link/run_trace.h"
#include "link/usb_identity.h"
#include "link/usb_link.h"
#include "ops/backup_rom.h"
#include "ops/dump_report.h"
#include "ops/flash_rom.h"
#include "ops/known_dumps.h"
#include "ops/verify_rom.h"
#include "sim/fake_libusb.h"
#include "sim/model_clock.h"

namespace {

constexpr unsigned int CART_BYTES = 4u << 20;
constexpr double CART_MIB = CART_BYTES / double(1u << 20);
constexpr unsigned int DATA_PACKETS = CART_BYTES / PACKET_SIZE;
constexpr int RUNS = 3;
// The GUI's loop after a button's callback returns: rounds until one finds
// nothing to do (the window system's answers come within it), at most this many.
constexpr double IDLE_ROUND_SECONDS = 0.05;
constexpr int MOST_IDLE_ROUNDS = 100;

// What the bus carried, as the libusb stand-in reports it.
struct Bus {
  long transfers = 0;
  long packets = 0;
  sim::ModelClock frames;  // the packets alone, frame by frame
};
Bus g_bus;

// The transfers of one run, to be made again without the program.
struct Recording {
  struct Transfer {
    unsigned char endpoint;
    int length;
    std::size_t at;  // where an OUT transfer's bytes start in `sent`
  };
  std::vector<Transfer> transfers;
  std::vector<unsigned char> sent;
  bool on = false;
};
Recording g_recording;

void countTransfer(const sim::fakeusb::Transfer& t) {
  const long packets = (t.bytes + PACKET_SIZE - 1) / PACKET_SIZE;
  ++g_bus.transfers;
  g_bus.packets += packets;
  g_bus.frames.transfer(packets, t.submittedBeforeOut);
  if (!g_recording.on) return;
  g_recording.transfers.push_back({t.endpoint, t.length, g_recording.sent.size()});
  if (!(t.endpoint & LIBUSB_ENDPOINT_IN))
    g_recording.sent.insert(g_recording.sent.end(), t.data, t.data + t.length);
}

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU time of the recorded transfers made again, as they were made, on the
// emulated linker alone. It answers as it did: the cartridge was read, or
// erased and written with the same image, just before.
double replaySeconds() {
  sim::fakeusb::observeTransfers(nullptr);
  std::vector<unsigned char> in;
  for (const auto& t : g_recording.transfers) in.resize(std::max<std::size_t>(in.size(), t.length));
  const double cpu0 = cpuSeconds();
  for (const auto& t : g_recording.transfers) {
    int moved = 0;
    unsigned char* data = t.endpoint & LIBUSB_ENDPOINT_IN ? in.data() : &g_recording.sent[t.at];
    libusb_bulk_transfer(devh, t.endpoint, data, t.length, &moved, 2000);
  }
  const double seconds = cpuSeconds() - cpu0;
  sim::fakeusb::observeTransfers(countTransfer);
  return seconds;
}

// The GUI's clock: time as the packets so far take at the streaming limit.
GuiFrontend::Clock::time_point wireNow() {
  const double ms = static_cast<double>(g_bus.packets) / FULL_SPEED_PACKETS_PER_FRAME;
  return GuiFrontend::Clock::time_point(std::chrono::duration_cast<GuiFrontend::Clock::duration>(
      std::chrono::duration<double, std::milli>(ms)));
}

long g_rounds = 0;
void countRound(void*) { ++g_rounds; }

// The GUI front end with its file chooser answered: everything else is the
// program's own.
class BenchFrontend : public GuiFrontend {
 public:
  explicit BenchFrontend(std::string file) : GuiFrontend(wireNow), file_(std::move(file)) {}
  std::string chooseFile(const char*, const char*, FileMode, const char*) override { return file_; }

 private:
  std::string file_;
};

struct Row {
  std::string name;
  unsigned long protocol;
  std::function<Outcome(Frontend&)> op;
  std::string file;
};

struct Measure {
  Bus bus;
  long rounds = 0;
  double cpu = 0, linker = 0;
  bool ok = false;
  double own() const { return cpu - linker; }
};

// One emulated cartridge and linker for the whole run, as on the desk, and
// the main window with its log on the screen.
class Rig {
 public:
  Rig() {
    sim::fakeusb::observeTransfers(countTransfer);
    lockToolkitOnce();
    makeMainWindow()->show();
    installLogBrowser(text_browser);
    Fl::add_check(countRound);
    desk_.openConnection();
    operations_group->activate();
    settle();
  }
  ~Rig() {
    desk_.closeConnection();  // while the log still has its window
    destroyMainWindow();
  }

  Measure run(const Row& row) {
    BenchFrontend fe(row.file);
    settle();
    g_bus = Bus{};
    g_rounds = 0;
    const double cpu0 = cpuSeconds();
    Measure m;
    m.ok = row.op(fe) == Outcome::Done;
    untilIdle();
    m.cpu = cpuSeconds() - cpu0;
    m.bus = g_bus;
    m.rounds = g_rounds;
    if (!m.ok) std::fprintf(stderr, "%s failed: %s\n", row.name.c_str(), lastLine().c_str());
    return m;
  }

 private:
  // Lets the window system catch up between runs, outside the measurement.
  static void settle() {
    for (int i = 0; i < 5; ++i) Fl::wait(0.01);
  }
  // Waiting costs no CPU time: only the rounds' own work is measured.
  static void untilIdle() {
    for (int i = 0; i < MOST_IDLE_ROUNDS && Fl::wait(IDLE_ROUND_SECONDS) > 0; ++i) {
    }
  }
  static std::string lastLine() {
    const int n = text_browser->size();
    return n > 0 && text_browser->text(n) ? text_browser->text(n) : "";
  }

  EmulatedDesk desk_;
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

// Requests of `packetsPerRequest` that do not cross from chip 0 to chip 1.
unsigned long commandsFor(unsigned int packetsPerRequest) {
  const unsigned long perChip = DATA_PACKETS / 2;
  return 2 * ((perChip + packetsPerRequest - 1) / packetsPerRequest);
}

// The median of the measured runs, by CPU time, with the linker's share
// from a replay of the recorded run.
Measure median(Rig& rig, const Row& row) {
  g_recording = Recording{};
  g_recording.on = true;
  const bool recorded = rig.run(row).ok;
  g_recording.on = false;
  std::vector<Measure> runs;
  for (int i = 0; i < RUNS; ++i) runs.push_back(rig.run(row));
  std::sort(runs.begin(), runs.end(),
            [](const Measure& a, const Measure& b) { return a.cpu < b.cpu; });
  Measure m = runs[RUNS / 2];
  m.ok = m.ok && recorded;
  std::vector<double> replays;
  for (int i = 0; i < RUNS; ++i) replays.push_back(replaySeconds());
  std::sort(replays.begin(), replays.end());
  m.linker = replays[RUNS / 2];
  return m;
}

void printRow(const Row& row, const Measure& m) {
  const double streamMs = static_cast<double>(m.bus.packets) / FULL_SPEED_PACKETS_PER_FRAME;
  const double framesMs = static_cast<double>(m.bus.frames.frames());
  std::printf("%-24s %9ld %8.0f %8ld %8lu %9.1f %9.0f %8.2f %6ld %8.1f %9.1f %7.1f %9.3f%%%s\n",
              row.name.c_str(), m.bus.transfers, static_cast<double>(m.bus.transfers) / CART_MIB,
              m.bus.packets, row.protocol, streamMs, framesMs, framesMs / streamMs, m.rounds,
              m.cpu * 1e3, m.linker * 1e3, m.own() * 1e3, 100.0 * m.own() * 1e3 / streamMs,
              m.ok ? "" : "  FAILED");
}

Outcome backupWithTrace(Frontend& fe, const std::string& tracePath) {
  TraceStart start;
  start.path = tracePath;
  start.program = "vt_bench";
  start.command = {"vt_bench"};
  startRunTrace(start);
  const Outcome outcome = backupRom(fe, guiOperationOptions());
  endRunTrace("bench");
  return outcome;
}

// The trace rows' own ms over the plain backup's, as a share of its wire time.
void printTraceCost(const std::vector<Row>& rows, const std::vector<Measure>& measures) {
  const auto find = [&](const std::string& name) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].name == name) return i;
    return rows.size();
  };
  const std::size_t plain = find("Backup ROM");
  const double streamMs =
      static_cast<double>(measures[plain].bus.packets) / FULL_SPEED_PACKETS_PER_FRAME;
  for (const char* name : {"Backup ROM, trace", "Backup ROM, trace .gz"}) {
    const double ms = (measures[find(name)].own() - measures[plain].own()) * 1e3;
    std::printf("%s: %+.1f ms own over Backup ROM, %+.2f%% of its %.1f stream ms\n", name, ms,
                100.0 * ms / streamMs, streamMs);
  }
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "vt_bench drives the GUI and needs an X display: run bench/run.sh\n");
    return 2;
  }
  const std::string dir = "/tmp/vt_bench_" + std::to_string(getpid());
  const std::string mk = "mkdir -p " + dir;
  if (std::system(mk.c_str()) != 0) return 1;
  if (shippedDumpListDir().empty()) {
    std::fprintf(stderr, "vt_bench: no known-dumps folder beside it; build it with CMake\n");
    return 2;
  }
  const std::string rom = writeImage(dir + "/image.ngp");
  const std::string backup = dir + "/backup.ngp";
  const std::string trace = dir + "/backup.trace";
  const std::string gzTrace = trace + ".gz";
  const unsigned long readAt128 = DATA_PACKETS + commandsFor(128);
  auto writeAt = [readAt128](unsigned int n) {
    return DATA_PACKETS + 2 * commandsFor(n / PACKET_SIZE) + readAt128;  // with the read-back
  };

  Rig rig;
  auto flashWith = [](unsigned int n) {
    return [n](Frontend& fe) {
      write_N = n;
      return flashRom(fe, guiOperationOptions());
    };
  };
  const std::vector<Row> rows = {
      // Flash first: Verify compares the cartridge with the image it wrote.
      {"Flash ROM (Write_N 512)", writeAt(512), flashWith(512), rom},
      {"Flash ROM (Write_N 1024)", writeAt(1024), flashWith(1024), rom},
      {"Backup ROM", readAt128, [](Frontend& fe) { return backupRom(fe, guiOperationOptions()); },
       backup},
      {"Backup ROM, trace", readAt128,
       [&trace](Frontend& fe) { return backupWithTrace(fe, trace); }, backup},
      {"Backup ROM, trace .gz", readAt128,
       [&gzTrace](Frontend& fe) { return backupWithTrace(fe, gzTrace); }, backup},
      {"Verify ROM", readAt128, [](Frontend& fe) { return verifyRom(fe); }, rom},
  };

  std::printf(
      "2 x 16 Mbit cartridge (4 MiB), in-process linker, GUI front end, median of %d runs\n", RUNS);
  std::printf("%-24s %9s %8s %8s %8s %9s %9s %8s %6s %8s %9s %7s %10s\n", "operation", "transfers",
              "per MiB", "packets", "protocol", "stream ms", "frames ms", "x stream", "rounds",
              "cpu ms", "linker ms", "own ms", "own/stream");
  int failures = 0;
  std::vector<Measure> measures;
  for (const Row& row : rows) {
    measures.push_back(median(rig, row));
    failures += measures.back().ok ? 0 : 1;
    printRow(row, measures.back());
  }
  printTraceCost(rows, measures);
  resetSettings();
  std::remove(rom.c_str());
  std::remove(backup.c_str());
  std::remove(trace.c_str());
  std::remove(gzTrace.c_str());
  std::remove(dumpReportPath(backup).c_str());
  rmdir(dir.c_str());
  return failures == 0 ? 0 : 1;
}
