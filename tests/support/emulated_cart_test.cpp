/*
 * Runs each test between two resets of the program's globals and holds at most one inserted
 * cartridge, tearing down the old one before building the next.
 */
#include "support/emulated_cart_test.h"

#include "support/test_globals.h"

void EmulatedCartTest::SetUp() { resetTestGlobals(); }

void EmulatedCartTest::TearDown() {
  emu.reset();
  resetTestGlobals();
}

bool EmulatedCartTest::insert(const std::string& preset, const sim::PresetOptions& options) {
  // The old cartridge's destructor closes the connection and resets the fake, which would undo the
  // new insert if it ran later.
  emu.reset();
  return started(EmulatedCart::insert(preset, options));
}

bool EmulatedCartTest::insert(std::unique_ptr<sim::Cartridge> cart, sim::CartBus* front) {
  emu.reset();
  return started(EmulatedCart::insert(std::move(cart), front));
}

std::string EmulatedCartTest::makeFile(const std::string& name,
                                       const std::vector<unsigned char>& bytes) {
  const std::string file = path(name);
  writeFile(file, bytes);
  return file;
}

bool EmulatedCartTest::started(std::unique_ptr<EmulatedCart> inserted) {
  emu = std::move(inserted);
  if (!emu) return false;
  recorder.clear();
  recorder.attach(emu->linker());
  log.clear();
  return true;
}
