#include "emulated_desk.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/connection.h"
#include "sim/fake_libusb.h"

EmulatedDesk::EmulatedDesk() {
  std::string error;
  cart = sim::makePreset("flash-2x16m", {}, &error);
  if (!cart) {
    std::fprintf(stderr, "preset: %s\n", error.c_str());
    std::exit(1);
  }
  linker = std::make_unique<sim::Linker>(*cart);
  sim::fakeusb::attach(linker.get());
}

// Closes while the linker is still attached; the members are destroyed only after this body.
EmulatedDesk::~EmulatedDesk() {
  closeConnection();
  sim::fakeusb::reset();
}

void EmulatedDesk::openConnection() {
  if (openLinker()) return;
  std::fprintf(stderr, "linker did not open\n");
  std::exit(1);
}

void EmulatedDesk::closeConnection() { closeLinker(); }
