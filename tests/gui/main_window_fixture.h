#pragma once
// The main window built and shown as start-up does, without the linker.
#include <gtest/gtest.h>

#include "app/log_browser.h"
#include "app/main_window.h"
#include "gui/gui_harness.h"
#include "link/log.h"
#include "support/test_globals.h"

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    resetTestGlobals();
    makeMainWindow();
    window->show();
    gui::waitUntilDrawn(window);
    installLogBrowser(text_browser);
  }
  void TearDown() override {
    setLogSink(nullptr);
    destroyMainWindow();
    resetTestGlobals();
  }
};
