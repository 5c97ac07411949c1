#pragma once
// An emulated linker on the virtual USB bus, reached by the program's own
// connection code through the real libusb. The testbed exists before
// libusb_init and goes after libusb_exit, as umockdev requires.
#include <gtest/gtest.h>

#include <memory>

#include "link/connection.h"
#include "link/usb_link.h"
#include "sim/linker.h"
#include "sim/ram_bus.h"
#include "sim/virtual_usb.h"
#include "support/log_capture.h"

class VirtualLinkerTest : public ::testing::Test {
 protected:
  static constexpr unsigned int kChipSize = 64 * 1024;

  // Configure linker_ first, then plug it in (or leave the bus empty).
  void plugIn(bool linkerPresent = true) {
    usb_ = std::make_unique<sim::VirtualUsb>(linkerPresent ? &linker_ : nullptr);
  }
  // openLinker for a test that needs a ready connection.
  void openReady() {
    plugIn();
    ASSERT_TRUE(openLinker());
    log_.clear();
  }
  void TearDown() override {
    closeLinker();
    usb_.reset();
  }

  sim::RamBus bus_{kChipSize};
  sim::Linker linker_{bus_};
  std::unique_ptr<sim::VirtualUsb> usb_;
  LogCapture log_;
};
