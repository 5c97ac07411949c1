#pragma once
// Backup ROM and Verify ROM against an emulated linker and cartridge, with a
// scripted front end, every read request recorded and a scratch directory
// for ROM files.
#include <functional>
#include <string>
#include <vector>

#include "support/emulated_cart.h"
#include "support/scripted_frontend.h"

// One read-64xN request as the linker saw it.
struct ReadRequest {
  unsigned char chip;
  unsigned int offset;  // chip offset
  unsigned int bytes;
};

// A link fault struck while an operation runs, and the lines the transfer
// layer logs for it.
struct LinkFault {
  const char* what;
  bool inDetection;  // strikes detection, before the operation reads the cartridge
  std::vector<sim::Fault> faults;
  long unplugInRequest = 0;        // > 0: the linker goes after that read request's 6th transfer
  long unplugAfterTransfers = 0;   // > 0: the linker goes that many transfers after insertCart()
  std::vector<std::string> lines;  // logged by the transfer that failed
};

// Silence, a short packet, a failure reply and an unplug, at the third read
// request of the operation and during detection.
const std::vector<LinkFault>& linkFaults();

// What an operation logs after detection's transfers failed.
extern const char* const kDetectionFailed;

class RomOpsTest : public EmulatedCartTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Inserts the preset (replacing an earlier cartridge) with its read
  // requests recorded; the log and the record start empty.
  void insertCart(const std::string& preset, const sim::PresetOptions& options = {});
  // The preset with `image` as its contents.
  void insertWithImage(const std::string& preset, const std::vector<unsigned char>& image);

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
  static std::vector<unsigned char> readFile(const std::string& path);
  static bool exists(const std::string& path);
  // Deterministic contents of `bytes` with `romName` (12 bytes) at 0x24.
  static std::vector<unsigned char> makeImage(unsigned int bytes, const char* romName);

  // The log, with the seconds of "Verified ... seconds." written as S, and
  // without the image report (header, checksums, known-dump verdict), which
  // tests of its own check.
  std::vector<std::string> lines() const;
  // The lines from the first one equal to `from` on.
  std::vector<std::string> linesFrom(const std::string& from) const;

  LogCapture& log() { return emu->log(); }
  sim::Linker& linker() { return emu->linker(); }

  ScriptedFrontend fe;
  std::vector<ReadRequest> reads;  // every read-64xN request since insertCart()
  std::function<void(std::size_t count)> onReadRequest;  // after each request is recorded

  void arm(const LinkFault& fault);

 private:
  std::string dir_;
};

std::string timingLine(unsigned int bytes);  // "Verified %d bytes in S seconds."
// The timing line of a verify that did not pass: "Compared %d bytes in S seconds."
std::string comparedLine(unsigned int bytes);
