#pragma once
// What both benchmarks run against: the 2 x 16 Mbit flash cartridge (4 MiB)
// in the emulated linker, reached through the in-process libusb stand-in.
// A benchmark that cannot set it up says why and exits.
#include <memory>

#include "sim/cartridge.h"
#include "sim/linker.h"

struct EmulatedDesk {
  EmulatedDesk();
  ~EmulatedDesk();
  // Opens the connection as the programs do, after the caller's own set-up.
  void openConnection();
  void closeConnection();

  std::unique_ptr<sim::Cartridge> cart;
  std::unique_ptr<sim::Linker> linker;
};
