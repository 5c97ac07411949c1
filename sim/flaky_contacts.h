#pragma once
// Dirty or loose cartridge contacts: a bus in front of the cartridge on which
// each byte read comes back, with a given chance, with one bit flipped. Writes
// pass unchanged (a flipped write would damage what the tests compare). The
// flips come from a small generator of our own, so a seed makes a run
// reproducible on every system.
#include <cstdint>
#include <string>

#include "sim/cart_bus.h"

namespace sim {

// "RATE" or "RATE@SEED": the chance per byte read (0 to 1, "0.001" = one byte
// in a thousand) and the generator's seed (decimal; default 1).
struct FlakyReads {
  double rate = 0.0;
  std::uint64_t seed = 1;
};
// False for anything but a rate from 0 to 1 and a seed of digits.
bool parseFlakyReads(const std::string& text, FlakyReads* out);

class FlakyContacts : public CartBus {
 public:
  FlakyContacts(CartBus& inner, const FlakyReads& reads);

  unsigned char read(unsigned char chip, unsigned int offset) override;
  void write(unsigned char chip, unsigned int offset, unsigned char value) override {
    inner_.write(chip, offset, value);
  }
  void powerLoss() override { inner_.powerLoss(); }
  ModelClock* clock() override { return inner_.clock(); }

  long flips() const { return flips_; }  // bytes that came back wrong so far

 private:
  std::uint64_t next();

  CartBus& inner_;
  std::uint64_t threshold_;  // a draw below it flips a bit
  std::uint64_t state_;
  long flips_ = 0;
};

}  // namespace sim
