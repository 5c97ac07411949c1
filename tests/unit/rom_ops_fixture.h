#pragma once
// Backup ROM and Verify ROM against an emulated linker and cartridge: the
// read requests, link faults to strike them with, and the log as these tests
// compare it.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/emulated_cart_test.h"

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

// One second passes at every reading of the monotonic clock, so a phase
// timed by two readings took one second.
constexpr double kClockStep = 1.0;

class RomOpsTest : public EmulatedCartTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Inserts the preset (replacing an earlier cartridge); the log and the
  // record of requests start empty.
  void insertCart(const std::string& preset, const sim::PresetOptions& options = {});
  // The preset with `image` as its contents.
  void insertWithImage(const std::string& preset, const std::vector<unsigned char>& image,
                       sim::PresetOptions options = {});

  // Deterministic contents of `bytes` with `romName` (12 bytes) at 0x24.
  static std::vector<unsigned char> makeImage(unsigned int bytes, const char* romName);

  // The log, with the seconds of "Verified ... seconds." written as S, and
  // without the image report (header, checksums, known-dump verdict) and the
  // phases' rate lines ("Backup: N bytes in ..."), which tests of their own
  // check.
  std::vector<std::string> lines() const;
  // The lines from the first one equal to `from` on.
  std::vector<std::string> linesFrom(const std::string& from) const;

  // Every read-64xN request since insertCart() or the latest recorder.clear().
  std::vector<ReadRequest> reads() const;
  // After each read-64xN request is recorded, with their number so far.
  std::function<void(std::size_t count)> onReadRequest;

  void arm(const LinkFault& fault);
};

std::string timingLine(unsigned int bytes);  // "Verified %d bytes in S seconds."
// The timing line of a verify that did not pass: "Compared %d bytes in S seconds."
std::string comparedLine(unsigned int bytes);
