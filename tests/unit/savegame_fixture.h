#pragma once
// The save-game operations on an emulated cartridge: the data folder
// (XDG_DATA_HOME) for safety copies inside the temporary folder, a clock that
// stands still unless a test moves it, a wall clock fixed at kTestWallTime
// (2027-01-15 08:00:00, in the time zone UTC), and the flash writes and block
// erases the linker was asked for.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/emulated_cart_test.h"
#include "unit/savegame_bytes.h"

class CartFixture : public EmulatedCartTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  void insertPreset(const std::string& name, const sim::PresetOptions& options = {});

  // Where safety copies go during the test.
  std::string copiesDir() const {
    return path("data") + PATH_SEPARATOR + "vanterra" + PATH_SEPARATOR + "save-backups";
  }
  // A file in that folder, named as the program names it.
  std::string inCopies(const std::string& name) const {
    return copiesDir() + PATH_SEPARATOR + name;
  }
  // Writes a file into the temporary folder and answers the next chooser with it.
  std::string offerFile(const std::string& name, const savetest::Bytes& bytes);
  savetest::Bytes dump() { return cart().dump(); }
  // Flash-write-32 requests that reached the linker, in order.
  using Request = LinkerRequest;
  std::vector<Request> requests() const;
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
  std::vector<Erase> erases() const;

 private:
  std::string dataHomeBefore_;
};

// The log lines `first`, then `then`.
inline std::vector<std::string> with(std::vector<std::string> first,
                                     const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

constexpr long kTestWallTime = 1800000000;

// Seconds on the test clock; the restore's erase bound and elapsed time read it.
extern double g_testClock;
// Makes every reading of the test clock move it on by `step` seconds.
void setTestClockStep(double step);
