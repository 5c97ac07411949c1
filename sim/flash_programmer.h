#pragma once
// How the linker programs a run of bytes into one flash chip: the chips' own
// byte-program cycles (or unlock bypass for Turbo), then data polling at the
// byte until it reads back or the chip reports a time-out.
#include "sim/cart_bus.h"

namespace sim {

class FlashProgrammer {
 public:
  explicit FlashProgrammer(CartBus& bus);

  // Begins a request: its bytes go to `chip` from `offset` upward.
  void start(unsigned char chip, unsigned int offset, bool turbo);
  // Programs the next `n` bytes. False once any byte of the request failed;
  // after that nothing more is sent to the chip.
  bool program(const unsigned char* data, int n);
  // Ends the request: leaves unlock bypass when it was entered.
  void finish();
  bool failed() const { return failed_; }

  // Reads at the byte before the programmer gives up on a chip that neither
  // finishes nor reports a time-out.
  static constexpr int kMaxPolls = 100000;

 private:
  bool programByte(unsigned int offset, unsigned char value);
  bool awaitByte(unsigned int offset, unsigned char value);
  void enterBypass();
  void cycle(unsigned int offset, unsigned char value);

  CartBus& bus_;
  unsigned char chip_ = 0;
  unsigned int next_ = 0;
  bool turbo_ = false;
  bool bypass_ = false;
  bool failed_ = false;
};

}  // namespace sim
