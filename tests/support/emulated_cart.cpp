#include "support/emulated_cart.h"

#include <iomanip>

#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/settings.h"
#include "link/connection.h"
#include "sim/fake_libusb.h"

std::ostream& sim::operator<<(std::ostream& os, const BusCycle& c) {
  return os << (c.write ? "write" : "read") << " chip " << int(c.chip) << " 0x" << std::hex
            << std::uppercase << c.offset << ": 0x" << std::setw(2) << std::setfill('0')
            << int(c.value) << std::dec << std::setfill(' ');
}

unsigned char RecordingBus::read(unsigned char chip, unsigned int offset) {
  unsigned char value = inner_.read(chip, offset);
  if (recording_) cycles_.push_back({false, chip, offset, value});
  return value;
}

void RecordingBus::write(unsigned char chip, unsigned int offset, unsigned char value) {
  if (recording_) cycles_.push_back({true, chip, offset, value});
  inner_.write(chip, offset, value);
}

std::vector<BusCycle> RecordingBus::writes() const {
  std::vector<BusCycle> out;
  for (const BusCycle& c : cycles_)
    if (c.write) out.push_back(c);
  return out;
}

std::vector<BusCycle> RecordingBus::reads() const {
  std::vector<BusCycle> out;
  for (const BusCycle& c : cycles_)
    if (!c.write) out.push_back(c);
  return out;
}

EmulatedCart::EmulatedCart(std::unique_ptr<sim::Cartridge> cart)
    : cart_(std::move(cart)), bus_(*cart_), linker_(bus_) {}

std::unique_ptr<EmulatedCart> EmulatedCart::insert(const std::string& preset,
                                                   const sim::PresetOptions& options) {
  std::string error;
  std::unique_ptr<sim::Cartridge> cart = sim::makePreset(preset, options, &error);
  if (!cart) {
    ADD_FAILURE() << "cartridge '" << preset << "': " << error;
    return nullptr;
  }
  std::unique_ptr<EmulatedCart> emu(new EmulatedCart(std::move(cart)));
  sim::fakeusb::reset();
  sim::fakeusb::attach(&emu->linker_);
  if (!openLinker()) {
    ADD_FAILURE() << "the emulated linker did not open";
    return nullptr;
  }
  emu->log_.clear();
  return emu;
}

EmulatedCart::~EmulatedCart() {
  closeLinker();
  sim::fakeusb::reset();
}

void EmulatedCartTest::SetUp() {
  resetCartState();
  resetSettings();
  setMonotonicClockForTests(nullptr);
}

void EmulatedCartTest::TearDown() {
  emu.reset();
  resetCartState();
  resetSettings();
  setMonotonicClockForTests(nullptr);
}

bool EmulatedCartTest::insert(const std::string& preset, const sim::PresetOptions& options) {
  emu.reset();
  emu = EmulatedCart::insert(preset, options);
  return emu != nullptr;
}
