// The real libusb reaches the virtual device only through umockdev's preload;
// without it every test would fail with a misleading "no device". Runs under
// Xvfb (run-with-umockdev.sh) for the tests that start the real GUI.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/toolkit_lock.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* preload = std::getenv("LD_PRELOAD");
  if (!preload || !std::strstr(preload, "libumockdev-preload")) {
    std::fprintf(stderr, "vt_usb_tests: run under run-with-umockdev.sh (LD_PRELOAD is not set)\n");
    return 2;
  }
  lockToolkitOnce();  // once per process: the start-up tests run the real GUI
  return RUN_ALL_TESTS();
}
