#include <gtest/gtest.h>

#include "sim/ram_bus.h"

namespace {

TEST(RamBus, ChipsAreSeparateAndWrapAtTheirSize) {
  sim::RamBus bus(0x1000);
  EXPECT_EQ(bus.read(0, 0x10), 0xFF);  // starts erased
  bus.write(0, 0x10, 0x11);
  bus.write(1, 0x10, 0x22);
  EXPECT_EQ(bus.read(0, 0x10), 0x11);
  EXPECT_EQ(bus.read(1, 0x10), 0x22);
  EXPECT_EQ(bus.read(0, 0x1010), 0x11);
  bus.write(1, 0x2FFF, 0x33);
  EXPECT_EQ(bus.memory(1)[0xFFF], 0x33);
}

TEST(RamBus, AbsentChipReadsTheLastByteDrivenOnTheBus) {
  sim::RamBus bus(0x1000);
  bus.memory(0)[0x20] = 0x5A;
  bus.setPresent(1, false);
  bus.write(1, 0x5555, 0x90);
  EXPECT_EQ(bus.read(1, 0), 0x90);  // an autoselect of a missing chip
  EXPECT_EQ(bus.read(1, 1), 0x90);
  EXPECT_EQ(bus.read(0, 0x20), 0x5A);
  EXPECT_EQ(bus.read(1, 3), 0x5A);
  EXPECT_EQ(bus.memory(1)[0x555], 0xFF);  // the write did not land
  EXPECT_EQ(bus.read(7, 0), 0x5A);        // no chip behind that select at all
  bus.setPresent(1, true);
  EXPECT_EQ(bus.read(1, 0), 0xFF);
}

}  // namespace
