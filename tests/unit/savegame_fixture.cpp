#include "unit/savegame_fixture.h"

#include <stdlib.h>
#include <time.h>

#include "cart/clock.h"
#include "link/packets.h"
#include "ops/savegame_restore.h"

double g_testClock = 1000.0;

namespace {
double g_step = 0.0;
double testClock() {
  const double now = g_testClock;
  g_testClock += g_step;
  return now;
}
}  // namespace

void setTestClockStep(double step) { g_step = step; }

void CartFixture::SetUp() {
  EmulatedCartTest::SetUp();
  g_testClock = 1000.0;
  g_step = 0.0;
  setMonotonicClockForTests(testClock);
  dataHomeBefore_ = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", path("data").c_str(), 1);
  setenv("TZ", "UTC", 1);
  tzset();
  setWallClockForTests([] { return static_cast<std::time_t>(kTestWallTime); });
}

void CartFixture::TearDown() {
  EmulatedCartTest::TearDown();
  if (dataHomeBefore_.empty()) unsetenv("XDG_DATA_HOME");
  else setenv("XDG_DATA_HOME", dataHomeBefore_.c_str(), 1);
}

void CartFixture::insertPreset(const std::string& name, const sim::PresetOptions& options) {
  ASSERT_TRUE(insert(name, options));
}

std::string CartFixture::offerFile(const std::string& name, const savetest::Bytes& bytes) {
  const std::string file = makeFile(name, bytes);
  fe.answerFile(file);
  return file;
}

std::vector<CartFixture::Request> CartFixture::requests() const {
  return recorder.only(OP_FLASH_WRITE_32);
}

std::vector<CartFixture::Erase> CartFixture::erases() const {
  std::vector<Erase> out;
  std::size_t writes = 0;
  for (const LinkerRequest& r : recorder.all()) {
    if (r.opcode == OP_FLASH_WRITE_32) ++writes;
    if (r.opcode == OP_WRITE && r.value == 0x30) out.push_back({r.chip, r.offset, writes});
  }
  return out;
}
