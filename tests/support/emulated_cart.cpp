/*
 * Builds the chain a test talks through: the linker drives the recording bus, which forwards to
 * the given front bus or, without one, straight to the cartridge. Inserting attaches that linker
 * to the fake libusb and then opens the connection; destruction closes it and resets the fake.
 */
#include "support/emulated_cart.h"

#include <iomanip>

#include "link/connection.h"
#include "link/usb_link.h"
#include "sim/fake_libusb.h"

std::ostream& sim::operator<<(std::ostream& os, const BusCycle& c) {
  // The casts print chip and value as numbers, not characters: a write of AA to 5555 on chip 0
  // reads "write chip 0 0x5555: 0xAA".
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

// Relies on the declaration order cart_, bus_, linker_, as each refers to the one before. `front`
// is not owned and must outlive this object.
EmulatedCart::EmulatedCart(std::unique_ptr<sim::Cartridge> cart, sim::CartBus* front)
    : cart_(std::move(cart)), bus_(front ? *front : *cart_), linker_(bus_) {}

std::unique_ptr<EmulatedCart> EmulatedCart::insert(const std::string& preset,
                                                   const sim::PresetOptions& options) {
  std::string error;
  std::unique_ptr<sim::Cartridge> cart = sim::makePreset(preset, options, &error);
  if (!cart) {
    ADD_FAILURE() << "cartridge '" << preset << "': " << error;
    return nullptr;
  }
  return insert(std::move(cart));
}

std::unique_ptr<EmulatedCart> EmulatedCart::insert(std::unique_ptr<sim::Cartridge> cart,
                                                   sim::CartBus* front) {
  std::unique_ptr<EmulatedCart> emu(new EmulatedCart(std::move(cart), front));
  sim::fakeusb::reset();
  sim::fakeusb::attach(&emu->linker_);
  if (!openLinker()) {
    ADD_FAILURE() << "the emulated linker did not open";
    // Dropping emu runs its destructor, so a failed open also resets the fake.
    return nullptr;
  }
  return emu;
}

EmulatedCart::~EmulatedCart() {
  // Closes while linker_ still exists; members die after this body.
  closeLinker();
  sim::fakeusb::reset();
}
