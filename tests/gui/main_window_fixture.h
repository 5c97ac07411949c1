#pragma once
// The main window built and shown as start-up does, without the linker.
#include <gtest/gtest.h>

#include "app/log_browser.h"
#include "app/main_window.h"
#include "link/log.h"

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    makeMainWindow();
    window->show();
    installLogBrowser(text_browser);
  }
  void TearDown() override {
    setLogSink(nullptr);
    destroyMainWindow();
  }
};
