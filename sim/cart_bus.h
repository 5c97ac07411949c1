#pragma once
// What the emulated linker reaches on the cartridge edge: one bus cycle at a
// time, per chip select. A flash cartridge model or a plain memory sits behind.

namespace sim {

class ModelClock;

// One cycle on the bus, as recorders note it.
struct BusCycle {
  bool write;
  unsigned char chip;
  unsigned int offset;
  unsigned char value;
  bool operator==(const BusCycle& o) const {
    return write == o.write && chip == o.chip && offset == o.offset && value == o.value;
  }
};

class CartBus {
 public:
  virtual ~CartBus() = default;
  virtual unsigned char read(unsigned char chip, unsigned int offset) = 0;
  virtual void write(unsigned char chip, unsigned int offset, unsigned char value) = 0;
  // The linker lost power (unplugged): whatever the cartridge was doing stops.
  virtual void powerLoss() {}
  // The modelled time of the parts behind (see ModelClock), which the linker
  // keeps its bus's time on too; null: they keep none.
  virtual ModelClock* clock() { return nullptr; }
};

}  // namespace sim
