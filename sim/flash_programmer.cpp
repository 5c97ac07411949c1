#include "sim/flash_programmer.h"

#include "link/chip_address.h"

namespace sim {
namespace {
constexpr unsigned int kUnlock1 = 0x5555, kUnlock2 = 0x2AAA;
constexpr unsigned char kDq5 = 0x20;  // set by the chip when programming timed out
}  // namespace

FlashProgrammer::FlashProgrammer(CartBus& bus) : bus_(bus) {}

void FlashProgrammer::start(unsigned char chip, unsigned int offset, bool turbo) {
  chip_ = chip;
  next_ = offset;
  turbo_ = turbo;
  bypass_ = false;
  failed_ = false;
}

bool FlashProgrammer::program(const unsigned char* data, int n) {
  for (int i = 0; i < n && !failed_; ++i) {
    if (!programByte(chipOffsetOf(next_), data[i])) failed_ = true;
    ++next_;
  }
  return !failed_;
}

void FlashProgrammer::finish() {
  if (!bypass_) return;
  cycle(0, 0x90);
  cycle(0, 0x00);
  bypass_ = false;
}

bool FlashProgrammer::programByte(unsigned int offset, unsigned char value) {
  // Programming can only clear bits: an erased byte's worth needs no cycle.
  if (value == 0xFF) return true;
  if (turbo_) {
    enterBypass();
    cycle(0, 0xA0);
  } else {
    cycle(kUnlock1, 0xAA);
    cycle(kUnlock2, 0x55);
    cycle(kUnlock1, 0xA0);
  }
  cycle(offset, value);
  if (awaitByte(offset, value)) return true;
  cycle(0, 0xF0);  // a timed-out chip stays busy until reset
  return false;
}

bool FlashProgrammer::awaitByte(unsigned int offset, unsigned char value) {
  for (int poll = 0; poll < kMaxPolls; ++poll) {
    unsigned char got = bus_.read(chip_, offset);
    if (got == value) return true;
    // The chip may finish between the read that shows DQ5 and the next.
    if (got & kDq5) return bus_.read(chip_, offset) == value;
  }
  return false;
}

void FlashProgrammer::enterBypass() {
  if (bypass_) return;
  cycle(kUnlock1, 0xAA);
  cycle(kUnlock2, 0x55);
  cycle(kUnlock1, 0x20);
  bypass_ = true;
}

void FlashProgrammer::cycle(unsigned int offset, unsigned char value) {
  bus_.write(chip_, offset, value);
}

}  // namespace sim
