/*
 * Serves reads and writes from one byte array per chip and keeps the last byte driven, which
 * answers for an absent chip.
 */
#include "sim/ram_bus.h"

namespace sim {

// A size of 0 becomes 1, since read and write take offsets modulo the size.
RamBus::RamBus(unsigned int chipSize) : size_(chipSize == 0 ? 1 : chipSize) {
  for (auto& chip : memory_) chip.assign(size_, 0xFF);
}

unsigned char RamBus::read(unsigned char chip, unsigned int offset) {
  if (present(chip)) lastDriven_ = memory_[chip][offset % size_];
  note(false, chip, offset, lastDriven_);
  return lastDriven_;
}

void RamBus::write(unsigned char chip, unsigned int offset, unsigned char value) {
  // Driven even when the chip is absent.
  lastDriven_ = value;
  if (present(chip)) memory_[chip][offset % size_] = value;
  note(true, chip, offset, value);
}

void RamBus::setPresent(unsigned char chip, bool present) {
  if (chip < kChips) present_[chip] = present;
}

void RamBus::note(bool write, unsigned char chip, unsigned int offset, unsigned char value) {
  if (recording_) cycles_.push_back({write, chip, offset, value});
}

}  // namespace sim
