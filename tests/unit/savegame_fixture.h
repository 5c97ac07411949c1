#pragma once
// An emulated cartridge behind an open linker connection, through the
// in-process libusb stand-in; a scratch directory for files, which also holds
// the data folder (XDG_DATA_HOME) for safety copies; the log captured; a
// clock that stands still unless a test moves it, and a wall clock fixed at
// kTestWallTime (2027-01-15 08:00:00, in the time zone UTC).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/cartridge.h"
#include "sim/linker.h"
#include "support/log_capture.h"
#include "support/scripted_frontend.h"
#include "unit/savegame_bytes.h"

class CartFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts a cartridge into the linker and opens the connection; `front`, when
  // given, is the bus the linker sees in front of the cartridge.
  void insert(std::unique_ptr<sim::Cartridge> cart, sim::CartBus* front = nullptr);
  void insertPreset(const std::string& name, const sim::PresetOptions& options = {});

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Where safety copies go during the test.
  std::string copiesDir() const { return path("data/vanterra/save-backups"); }
  // Writes a file into the scratch directory and answers the next chooser with it.
  std::string offerFile(const std::string& name, const savetest::Bytes& bytes);
  savetest::Bytes dump() const { return cart->dump(); }
  // Flash write requests that reached the linker, in order.
  struct Request {
    unsigned int offset;
    unsigned char chip, turbo;
    savetest::Bytes data;
  };
  const std::vector<Request>& requests() const { return requests_; }
  // Block erase commands (their last cycle, 0x30) in order, with the number
  // of write requests sent before each.
  struct Erase {
    unsigned char chip;
    unsigned int offset;
    std::size_t requestsBefore;
    bool operator==(const Erase& o) const {
      return chip == o.chip && offset == o.offset && requestsBefore == o.requestsBefore;
    }
  };
  const std::vector<Erase>& erases() const { return erases_; }

  std::unique_ptr<sim::Cartridge> cart;
  std::unique_ptr<sim::Linker> linker;
  ScriptedFrontend fe;
  LogCapture log;

 private:
  std::string dir_;
  std::string dataHomeBefore_;
  std::vector<Request> requests_;
  std::vector<Erase> erases_;
};

constexpr long kTestWallTime = 1800000000;

// Seconds on the test clock; the restore's erase bound and elapsed time read it.
extern double g_testClock;
// Makes every reading of the test clock move it on by `step` seconds.
void setTestClockStep(double step);
