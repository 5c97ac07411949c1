#pragma once
// An open connection to an emulated linker over plain memory, through the
// in-process libusb stand-in, with the log captured.
#include <gtest/gtest.h>

#include "link/connection.h"
#include "link/usb_link.h"
#include "sim/fake_libusb.h"
#include "sim/linker.h"
#include "sim/ram_bus.h"
#include "support/log_capture.h"

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::fakeusb::reset();
    sim::fakeusb::attach(&linker);
    ASSERT_TRUE(openLinker());
    log.clear();
  }
  void TearDown() override {
    closeLinker();
    sim::fakeusb::reset();
  }

  sim::RamBus bus;
  sim::Linker linker{bus};
  LogCapture log;
};
