#pragma once
// A cartridge bus with plain memory behind each chip select: every write
// lands, every read returns what is stored. For transfer tests, where the
// flash chips' behaviour is not the point. Can record every bus cycle.
#include <vector>

#include "sim/cart_bus.h"

namespace sim {

class RamBus : public CartBus {
 public:
  static constexpr int kChips = 2;
  static constexpr unsigned int kDefaultSize = 2 * 1024 * 1024;

  // Each chip holds `chipSize` bytes of 0xFF; offsets wrap at that size.
  explicit RamBus(unsigned int chipSize = kDefaultSize);

  unsigned char read(unsigned char chip, unsigned int offset) override;
  void write(unsigned char chip, unsigned int offset, unsigned char value) override;

  // An absent chip keeps nothing: its reads return the last byte driven on
  // the bus. Chip selects past the last chip are always absent.
  void setPresent(unsigned char chip, bool present);
  unsigned int size() const { return size_; }
  std::vector<unsigned char>& memory(unsigned char chip) { return memory_[chip]; }

  void record(bool on) { recording_ = on; }
  const std::vector<BusCycle>& cycles() const { return cycles_; }
  void clearCycles() { cycles_.clear(); }

 private:
  bool present(unsigned char chip) const { return chip < kChips && present_[chip]; }
  void note(bool write, unsigned char chip, unsigned int offset, unsigned char value);

  unsigned int size_;
  std::vector<unsigned char> memory_[kChips];
  bool present_[kChips] = {true, true};
  unsigned char lastDriven_ = 0xFF;
  bool recording_ = false;
  std::vector<BusCycle> cycles_;
};

}  // namespace sim
