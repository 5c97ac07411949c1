#pragma once
// The base of the tests that run operations on an emulated cartridge: the
// program's globals reset around every test, the log captured, a scripted
// front end, a temporary folder removed at the end, and every request the
// linker receives recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/cartridge.h"
#include "support/emulated_cart.h"
#include "support/log_capture.h"
#include "support/request_recorder.h"
#include "support/scratch_dir.h"
#include "support/scripted_frontend.h"

class EmulatedCartTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces any cartridge inserted before, with the log and the record of
  // requests empty; false (and a test failure) when it cannot:
  // ASSERT_TRUE(insert(...)).
  bool insert(const std::string& preset, const sim::PresetOptions& options = {});
  // A cartridge of the test's own; `front`, when given, is a bus of the test's
  // in front of it.
  bool insert(std::unique_ptr<sim::Cartridge> cart, sim::CartBus* front = nullptr);

  sim::Cartridge& cart() { return emu->cart(); }
  sim::Linker& linker() { return emu->linker(); }

  // A file in the temporary folder.
  std::string path(const std::string& name) const { return scratch.path(name); }
  // Writes a file into the temporary folder; its path.
  std::string makeFile(const std::string& name, const std::vector<unsigned char>& bytes);

  // Declared first: it takes the lines the connection logs as it closes.
  LogCapture log;
  ScratchDir scratch;
  ScriptedFrontend fe;
  RequestRecorder recorder;  // since the latest insert, once the connection is open
  std::unique_ptr<EmulatedCart> emu;

 private:
  bool started(std::unique_ptr<EmulatedCart> inserted);
};
