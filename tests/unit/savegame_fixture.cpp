#include "unit/savegame_fixture.h"

#include <stdlib.h>
#include <time.h>

#include <filesystem>

#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/settings.h"
#include "link/connection.h"
#include "link/packets.h"
#include "ops/savegame_restore.h"
#include "sim/fake_libusb.h"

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
  resetSettings();
  resetCartState();
  g_testClock = 1000.0;
  g_step = 0.0;
  setMonotonicClockForTests(testClock);
  char tmpl[] = "/tmp/vt-savegame-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  dataHomeBefore_ = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", path("data").c_str(), 1);
  setenv("TZ", "UTC", 1);
  tzset();
  setWallClockForTests([] { return static_cast<std::time_t>(kTestWallTime); });
}

void CartFixture::TearDown() {
  closeLinker();
  sim::fakeusb::reset();
  setMonotonicClockForTests(nullptr);
  setWallClockForTests(nullptr);
  if (dataHomeBefore_.empty()) unsetenv("XDG_DATA_HOME");
  else setenv("XDG_DATA_HOME", dataHomeBefore_.c_str(), 1);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void CartFixture::insert(std::unique_ptr<sim::Cartridge> c, sim::CartBus* front) {
  closeLinker();
  requests_.clear();
  erases_.clear();
  cart = std::move(c);
  linker = std::make_unique<sim::Linker>(front ? *front : static_cast<sim::CartBus&>(*cart));
  linker->setTrace([this](bool toLinker, const unsigned char* data, int len) {
    if (!toLinker || len != PACKET_SIZE) return;
    unsigned char a2, a1, a0, chip, value;
    if (data[0] == OP_FLASH_WRITE_32) {
      const unsigned char* payload = get_flash_write_32_command(data, &a2, &a1, &a0, &chip, &value);
      requests_.push_back({static_cast<unsigned int>(a2 << 16 | a1 << 8 | a0), chip, value,
                           savetest::Bytes(payload, payload + 32)});
    } else if (data[0] == OP_WRITE) {
      get_write_message(data, &a2, &a1, &a0, &value, &chip);
      if (value == 0x30)
        erases_.push_back({chip, static_cast<unsigned int>(a2 << 16 | a1 << 8 | a0), requests_.size()});
    }
  });
  sim::fakeusb::reset();
  sim::fakeusb::attach(linker.get());
  ASSERT_TRUE(openLinker());
  log.clear();
}

void CartFixture::insertPreset(const std::string& name, const sim::PresetOptions& options) {
  std::string error;
  auto c = sim::makePreset(name, options, &error);
  ASSERT_NE(c, nullptr) << error;
  insert(std::move(c));
}

std::string CartFixture::offerFile(const std::string& name, const savetest::Bytes& bytes) {
  savetest::writeFile(path(name), bytes);
  fe.answerFile(path(name));
  return path(name);
}
