#pragma once
// An emulated cartridge in an emulated linker, reached through the in-process
// libusb stand-in with the connection open. Every bus cycle the linker makes
// on the cartridge can be recorded.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/cartridge.h"
#include "sim/linker.h"

namespace sim {
std::ostream& operator<<(std::ostream& os, const BusCycle& c);  // for test failure messages
}  // namespace sim
using sim::BusCycle;

inline BusCycle busWrite(unsigned char chip, unsigned int offset, unsigned char value) {
  return {true, chip, offset, value};
}

// Passes every cycle on to the cartridge, noting it while recording.
class RecordingBus : public sim::CartBus {
 public:
  explicit RecordingBus(sim::CartBus& inner) : inner_(inner) {}
  unsigned char read(unsigned char chip, unsigned int offset) override;
  void write(unsigned char chip, unsigned int offset, unsigned char value) override;
  void powerLoss() override { inner_.powerLoss(); }
  sim::ModelClock* clock() override { return inner_.clock(); }

  void record(bool on) { recording_ = on; }
  const std::vector<BusCycle>& cycles() const { return cycles_; }
  std::vector<BusCycle> writes() const;
  std::vector<BusCycle> reads() const;
  void clear() { cycles_.clear(); }

 private:
  sim::CartBus& inner_;
  bool recording_ = false;
  std::vector<BusCycle> cycles_;
};

class EmulatedCart {
 public:
  // Null, with a test failure, when the preset cannot be built or the
  // connection does not open.
  static std::unique_ptr<EmulatedCart> insert(const std::string& preset,
                                              const sim::PresetOptions& options = {});
  // A cartridge of the test's own; `front`, when given, is a bus of the test's
  // between the recording bus and the cartridge.
  static std::unique_ptr<EmulatedCart> insert(std::unique_ptr<sim::Cartridge> cart,
                                              sim::CartBus* front = nullptr);
  ~EmulatedCart();
  EmulatedCart(const EmulatedCart&) = delete;
  EmulatedCart& operator=(const EmulatedCart&) = delete;

  sim::Cartridge& cart() { return *cart_; }
  sim::FlashChip& chip(int position) { return *cart_->chip(position); }
  RecordingBus& bus() { return bus_; }
  sim::Linker& linker() { return linker_; }

 private:
  EmulatedCart(std::unique_ptr<sim::Cartridge> cart, sim::CartBus* front);

  std::unique_ptr<sim::Cartridge> cart_;
  RecordingBus bus_;
  sim::Linker linker_;
};
