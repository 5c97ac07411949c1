/*
 * Drives ROM operations against an emulated cartridge and makes their log comparable between runs.
 * SetUp() installs a clock that steps at each reading, insertCart() hooks the request recorder,
 * and arm() uses that hook or the linker itself to strike a fault. Afterwards reads() turns the
 * recorded requests into byte ranges, and lines() drops the reports and rates and masks the
 * seconds.
 */
#include "rom_ops_fixture.h"

#include <algorithm>
#include <cstdio>

#include "cart/cart_state.h"
#include "cart/clock.h"
#include "link/packets.h"
#include "support/link_error_lines.h"

namespace {
bool isRead(const LinkerRequest& r) { return r.opcode == OP_READ64XN; }
}  // namespace

namespace {
double g_clock = 0.0;
// Steps before returning, so the first reading after SetUp() is 1.0 and two successive readings
// differ by kClockStep.
double steppingClock() { return g_clock += kClockStep; }
}  // namespace

void RomOpsTest::SetUp() {
  EmulatedCartTest::SetUp();
  g_clock = 0.0;
  setMonotonicClockForTests(steppingClock);
}

void RomOpsTest::TearDown() {
  EXPECT_FALSE(fe.progressOpenNow()) << "the progress window outlived the operation";
  EmulatedCartTest::TearDown();
}

void RomOpsTest::insertCart(const std::string& preset, const sim::PresetOptions& options) {
  // Drops a hook left from an earlier cartridge. For the same reason arm() has to come after
  // insertCart(), or its unplug hook would be lost.
  onReadRequest = nullptr;
  ASSERT_TRUE(insert(preset, options));
  recorder.onRequest = [this](const LinkerRequest& r) {
    if (!isRead(r) || !onReadRequest) return;
    const auto& all = recorder.all();
    // The number is counted afresh from the record, so it starts again at 1 after
    // recorder.clear().
    onReadRequest(static_cast<std::size_t>(std::count_if(all.begin(), all.end(), isRead)));
  };
}

std::vector<ReadRequest> RomOpsTest::reads() const {
  std::vector<ReadRequest> out;
  for (const LinkerRequest& r : recorder.only(OP_READ64XN))
    out.push_back({r.chip, r.offset, r.count * PACKET_SIZE});
  return out;
}

void RomOpsTest::insertWithImage(const std::string& preset, const std::vector<unsigned char>& image,
                                 sim::PresetOptions options) {
  // The preset options take a path rather than bytes, so the image passes through a temporary file
  // that is removed once the cartridge is in.
  const std::string file = path("loaded.bin");
  writeFile(file, image);
  options.romFile = file;
  insertCart(preset, options);
  std::remove(file.c_str());
}

// A linear congruential generator seeded from the size: equal sizes give equal contents before the
// name is put in. Bits 16 to 23 are used because the lowest bits of such a generator repeat after
// short periods.
std::vector<unsigned char> RomOpsTest::makeImage(unsigned int bytes, const char* romName) {
  std::vector<unsigned char> image(bytes);
  unsigned int x = 0x1234567u ^ bytes;
  for (unsigned char& b : image) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  // The name is cut off where the image ends: an image of 0x28 bytes gets only its first four
  // characters.
  for (int i = 0; i < ROM_NAME_LENGTH && 0x24u + i < bytes; ++i)
    image[0x24 + i] = static_cast<unsigned char>(romName[i]);
  return image;
}

namespace {
// "Verified N bytes in T seconds." and "Compared N bytes in T seconds." with
// T, which depends on the clock, as S.
std::string withoutSeconds(const std::string& line) {
  static const std::string middle = " bytes in ", tail = " seconds.";
  // The size test comes before compare(), whose start position would otherwise wrap below zero on
  // a short line and throw.
  if ((line.rfind("Verified ", 0) != 0 && line.rfind("Compared ", 0) != 0) ||
      line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
    return line;
  const std::size_t from = line.find(middle);
  if (from == std::string::npos) return line;
  const std::size_t start = from + middle.size(), end = line.size() - tail.size();
  // Only a whole number is masked: "Verified 64 bytes in 3 seconds." becomes "Verified 64 bytes in
  // S seconds.", but with "3.5" the search stops at the point and the line stays as it was.
  if (start >= end || line.find_first_not_of("0123456789", start) != end) return line;
  return line.substr(0, start) + "S" + tail;
}

bool isImageReport(const std::string& line) {
  for (const char* head : {"Header: ", "CRC32 of ", "SHA-1 of ", "Known dumps: "})
    if (line.rfind(head, 0) == 0) return true;
  return false;
}

bool isRateLine(const std::string& line) {
  for (const char* head : {"Backup: ", "Verify: ", "Write: ", "Read-back: "})
    if (line.rfind(head, 0) == 0) return true;
  return false;
}
}  // namespace

std::vector<std::string> RomOpsTest::lines() const {
  std::vector<std::string> out;
  for (const std::string& line : log.lines())
    if (!isImageReport(line) && !isRateLine(line)) out.push_back(withoutSeconds(line));
  return out;
}

std::vector<std::string> RomOpsTest::linesFrom(const std::string& from) const {
  std::vector<std::string> all = lines();
  auto it = std::find(all.begin(), all.end(), from);
  // Empty when `from` is not found. It is compared with lines already masked, so a timing line
  // must be given with S, as timingLine() writes it.
  return std::vector<std::string>(it, all.end());
}

const std::vector<LinkFault>& linkFaults() {
  using sim::Fault;
  using sim::FaultKind;
  // The two unplug cases carry no Fault; arm() works from their numbers instead, 3 being a read
  // request and 4 a count of transfers.
  static const std::vector<LinkFault> cases = {
      {"silence at request 3",
       false,
       {Fault{FaultKind::Silence, OP_READ64XN, 2, 1}},
       0,
       0,
       kTimeoutLines},
      {"short packet in request 3",
       false,
       {Fault{FaultKind::ShortReply, OP_READ64XN, 2, 1, 10, 5}},
       0,
       0,
       {"libusb_bulk_transfer fail (addr=0x4000)"}},
      // The failure reply stands in for the first data packet; the second never comes.
      {"failure reply to request 3",
       false,
       {Fault{FaultKind::FailResult, OP_READ64XN, 2, 1}},
       0,
       0,
       kTimeoutLines},
      {"unplugged in request 3", false, {}, 3, 0, kNoDeviceLines},
      // A lost device code would make any chip a 16 Mbit one.
      {"device code read lost",
       true,
       {Fault{FaultKind::Silence, OP_READ, 1, 1}},
       0,
       0,
       kTimeoutLines},
      {"short reply to a byte read",
       true,
       {Fault{FaultKind::ShortReply, OP_READ, 2, 1, 10}},
       0,
       0,
       {"Timeout waiting for reply (addr=0x3)"}},
      {"failure reply to a command cycle",
       true,
       {Fault{FaultKind::FailResult, OP_WRITE, 0, 1}},
       0,
       0,
       {"write_byte: result = 0x10"}},
      {"linker silent from detection on",
       true,
       {Fault{FaultKind::Silence, -1, 3, -1}},
       0,
       0,
       kTimeoutLines},
      {"unplugged during detection", true, {}, 0, 4, kNoDeviceLines},
  };
  return cases;
}

// For a fault in detection, call this before the operation starts; the transfer count runs from
// here.
void RomOpsTest::arm(const LinkFault& fault) {
  for (const sim::Fault& f : fault.faults) linker().addFault(f);
  if (fault.unplugAfterTransfers > 0) linker().unplugAfter(fault.unplugAfterTransfers);
  if (fault.unplugInRequest > 0) {
    const std::size_t at = static_cast<std::size_t>(fault.unplugInRequest);
    // `at` is captured by value because the hook runs after arm() has returned, when `fault` may
    // be gone.
    onReadRequest = [this, at](std::size_t count) {
      if (count == at) linker().unplugAfter(6);  // the command and 5 data packets
    };
  }
}

const char* const kDetectionFailed =
    "Cart detection failed: the linker did not answer every request.";

std::string timingLine(unsigned int bytes) {
  return "Verified " + std::to_string(bytes) + " bytes in S seconds.";
}

std::string comparedLine(unsigned int bytes) {
  return "Compared " + std::to_string(bytes) + " bytes in S seconds.";
}
