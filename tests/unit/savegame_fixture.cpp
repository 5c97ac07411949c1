/*
 * Gives save-game tests fixed clocks and a data folder inside the temporary one, then reads flash
 * writes and erases out of the linker's request record. SetUp() replaces the data folder variable
 * and TearDown() puts it back.
 */
#include "unit/savegame_fixture.h"

#include <stdlib.h>
#include <time.h>

#include "cart/clock.h"
#include "link/packets.h"
#include "ops/save_safety_copy.h"
#include "support/test_system.h"

double g_testClock = 1000.0;

namespace {
double g_step = 0.0;
// Returns the time before the step: with a step of 2, readings give 1000, then 1002.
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
  // Saved before it is replaced below. Unset and empty are both kept as an empty string, and
  // TearDown() unsets the variable for either.
  dataHomeBefore_ = getenv(DATA_HOME_VARIABLE) ? getenv(DATA_HOME_VARIABLE) : "";
  setVariable(DATA_HOME_VARIABLE, path("data"));
  setVariable("TZ", "UTC");
  // The C library takes up the changed TZ here.
  tzset();
  setWallClockForTests([] { return static_cast<std::time_t>(kTestWallTime); });
}

void CartFixture::TearDown() {
  EmulatedCartTest::TearDown();
  if (dataHomeBefore_.empty()) unsetVariable(DATA_HOME_VARIABLE);
  else setVariable(DATA_HOME_VARIABLE, dataHomeBefore_);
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
  // One pass in request order ties erases to writes: an erase after two flash writes gets
  // requestsBefore 2.
  for (const LinkerRequest& r : recorder.all()) {
    if (r.opcode == OP_FLASH_WRITE_32) ++writes;
    if (r.opcode == OP_WRITE && r.value == 0x30) out.push_back({r.chip, r.offset, writes});
  }
  return out;
}
