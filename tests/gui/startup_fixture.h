#pragma once
// Start-up against the in-process emulated linker holding an emulated
// cartridge, and the clean-up that lets the next test start again from nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/desktop_file.h"
#include "app/home_directory.h"
#include "app/linker_watch.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "link/connection.h"
#include "link/log.h"
#include "link/usb_link.h"
#include "sim/cartridge.h"
#include "sim/fake_libusb.h"
#include "sim/linker.h"
#include "support/test_globals.h"

class StartupTest : public testing::Test {
 protected:
  void SetUp() override { resetTestGlobals(); }
  void TearDown() override {
    stopWatchingLinker();
    closeLinker();
    setDesktopFile("");
    setLogSink(nullptr);
    destroyMainWindow();
    sim::fakeusb::reset();
    linker_.reset();
    cart_.reset();
    resetTestGlobals();
  }

  // A new linker and cartridge each time, so that a table of runs starts each
  // from nothing.
  sim::Linker& plugIn(unsigned char major, unsigned char minor,
                      const std::string& preset = "official-4m",
                      const sim::PresetOptions& options = {}) {
    std::string error;
    cart_ = sim::makePreset(preset, options, &error);
    EXPECT_NE(cart_, nullptr) << preset << ": " << error;
    if (!cart_) cart_ = sim::makePreset("none");
    linker_ = std::make_unique<sim::Linker>(*cart_);
    linker_->setFirmware(major, minor);
    sim::fakeusb::attach(linker_.get());
    return *linker_;
  }

  // `file`: the file on the command line, if any.
  void start(const std::string& file = "") {
    static char name[] = "vanterra";
    static char* argv[] = {name, nullptr};
    startVanterra(1, argv, file);
  }

  static std::vector<std::string> banner() {
    return {"", "-=> Vanterra GUI v1.2 build 1001 <=-", "",
            "GPL-3.0-or-later free software, no warranty.", ""};
  }

  // The home-directory step's line, when this process finds no home at all.
  static std::vector<std::string> homeDirectoryLines() {
    if (findHomeDirectory()) return {};
    return {"Could not change to home directory."};
  }

  std::unique_ptr<sim::Cartridge> cart_;
  std::unique_ptr<sim::Linker> linker_;
};
