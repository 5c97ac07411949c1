// The modelled time of the emulated bus and chips: USB frames for transfers,
// the chips' typical busy times, and overlap of chips busy side by side.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/transfers.h"
#include "sim/cartridge.h"
#include "sim/flash_chip.h"
#include "sim/model_clock.h"
#include "support/emulated_cart_test.h"

namespace {

using sim::ModelClock;

// One step on the clock: a synchronous transfer, an IN transfer submitted
// before the OUT ahead of it, or a chip seen done at a time.
struct Step {
  enum Kind { Sync, Continues, DoneAt } kind;
  long long value;  // packets, or the time in microseconds
};

struct FrameCase {
  const char* name;
  std::vector<Step> steps;
  long long micros;
  long frames;
};

const FrameCase kFrameCases[] = {
    {"one packet takes a frame", {{Step::Sync, 1}}, 1000, 1},
    {"a transfer that moves nothing still takes its frame", {{Step::Sync, 0}}, 1000, 1},
    {"19 packets fill one frame", {{Step::Sync, 19}}, 1000, 1},
    {"the 20th packet needs a second frame", {{Step::Sync, 20}}, 2000, 2},
    {"every synchronous transfer starts a frame", {{Step::Sync, 1}, {Step::Sync, 1}}, 2000, 2},
    {"a reply polled for goes in the request's frame",
     {{Step::Sync, 1}, {Step::Continues, 1}},
     1000,
     1},
    {"a reply fills the request's frame, then frames of its own",
     {{Step::Sync, 1}, {Step::Continues, 128}},
     7000,
     7},
    {"no room left in the request's frame", {{Step::Sync, 19}, {Step::Continues, 1}}, 2000, 2},
    {"a reply ready later goes in the frame it became ready in",
     {{Step::Sync, 1}, {Step::DoneAt, 5608}, {Step::Continues, 1}},
     6000,
     2},
    {"a request after a wait starts at the next frame",
     {{Step::Sync, 1}, {Step::DoneAt, 5608}, {Step::Sync, 1}},
     7000,
     2},
    {"a reply ready at a frame's start goes in that frame",
     {{Step::Sync, 1}, {Step::DoneAt, 3000}, {Step::Continues, 1}},
     4000,
     2},
    {"a time already past changes nothing",
     {{Step::Sync, 2}, {Step::DoneAt, 500}, {Step::Continues, 1}},
     1000,
     1},
};

TEST(ModelClockTest, FramesAndWaits) {
  for (const FrameCase& c : kFrameCases) {
    ModelClock clock;
    for (const Step& s : c.steps) {
      if (s.kind == Step::DoneAt) clock.waitUntil(s.value);
      else clock.transfer(static_cast<long>(s.value), s.kind == Step::Continues);
    }
    EXPECT_EQ(clock.micros(), c.micros) << c.name;
    EXPECT_EQ(clock.frames(), c.frames) << c.name;
  }
}

// Bus cycles straight onto a cartridge's chips, as the linker makes them.
class ChipTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    cart = sim::makePreset("flash-2x16m", {}, &error);
    ASSERT_NE(cart, nullptr) << error;
    ASSERT_TRUE(cart->loadRom({}, &error)) << error;  // erased: any byte can be programmed
  }
  void command(unsigned char chip, unsigned int addr, unsigned char value) {
    cart->write(chip, 0x5555, 0xAA);
    cart->write(chip, 0x2AAA, 0x55);
    cart->write(chip, addr, value);
  }
  void program(unsigned char chip, unsigned int offset, unsigned char value) {
    command(chip, 0x5555, 0xA0);
    cart->write(chip, offset, value);
  }
  void erase(unsigned char chip, unsigned int addr, unsigned char value) {
    command(chip, 0x5555, 0x80);
    command(chip, addr, value);
  }
  // Polls until the chip shows read mode; bounded by the emulator's reads.
  void awaitDone(unsigned char chip) {
    for (int i = 0; i < 10000 && cart->chip(chip)->mode() != sim::FlashMode::Read; ++i)
      cart->read(chip, 0);
    ASSERT_EQ(cart->chip(chip)->mode(), sim::FlashMode::Read);
  }
  long long now() { return cart->clock()->micros(); }

  std::unique_ptr<sim::Cartridge> cart;
};

constexpr long long kChipErase16Mbit = 35 * sim::kBlockEraseMicros;

TEST_F(ChipTimeTest, EachByteProgramIsSeenAfterItsTime) {
  program(0, 0x100, 0x12);
  EXPECT_EQ(now(), 0) << "busy, not yet seen done";
  awaitDone(0);
  EXPECT_EQ(now(), sim::kByteProgramMicros);
  program(0, 0x101, 0x34);
  program(0, 0x102, 0x56);  // the command after a program finds it done
  awaitDone(0);
  EXPECT_EQ(now(), 3 * sim::kByteProgramMicros);
}

TEST_F(ChipTimeTest, EraseTimes) {
  struct Case {
    const char* name;
    unsigned int addr;
    unsigned char value;
    const char* protect;
    long long micros;
  };
  const Case kCases[] = {
      {"block erase, a 64 KiB block", 0x10000, 0x30, "", sim::kBlockEraseMicros},
      {"block erase, a boot block", 0x1F8000, 0x30, "", sim::kBlockEraseMicros},
      {"chip erase, 35 blocks", 0x5555, 0x10, "", kChipErase16Mbit},
      {"chip erase leaves protected blocks out", 0x5555, 0x10, "0:0,0:34",
       kChipErase16Mbit - 2 * sim::kBlockEraseMicros},
      {"a refused block erase takes no time", 0x10000, 0x30, "0:1", 0},
  };
  for (const Case& c : kCases) {
    SetUp();
    std::string error;
    if (*c.protect) {
      ASSERT_TRUE(cart->setProtection(c.protect, true, &error)) << error;
    }
    erase(0, c.addr, c.value);
    EXPECT_EQ(now(), 0) << c.name;
    awaitDone(0);
    EXPECT_EQ(now(), c.micros) << c.name;
  }
}

TEST_F(ChipTimeTest, TwoChipsErasingAtOnceTakeOneChipsTime) {
  erase(0, 0x5555, 0x10);
  cart->clock()->transfer(1, false);  // the second command a frame later
  erase(1, 0x5555, 0x10);
  awaitDone(0);
  EXPECT_EQ(now(), kChipErase16Mbit);
  awaitDone(1);
  EXPECT_EQ(now(), 1000 + kChipErase16Mbit);
}

// Through the program's transfers and the libusb stand-in: the linker's
// requests and replies in frames, the chips on the same clock.
class LinkedClockTest : public EmulatedCartTest {};

TEST_F(LinkedClockTest, TransfersAddTheirFrames) {
  ASSERT_TRUE(insert("flash-2x16m"));
  sim::ModelClock& clock = linker().clock();
  const long long start = clock.micros();
  read_byte(0, 0);
  EXPECT_EQ(clock.micros() - start, 1000) << "request and reply in one frame";
  unsigned char data[128 * 64];
  ASSERT_TRUE(read_64xN_bytes(data, 0, 0, 128));
  EXPECT_EQ(clock.micros() - start, 8000) << "8 KiB: one frame shared, six of its own";
}

}  // namespace
