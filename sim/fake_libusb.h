#pragma once
// The in-process stand-in for the libusb calls the program makes, linked into
// test and benchmark executables instead of the real library. Transfers reach
// the attached emulated linker at once: nothing pending is an immediate
// LIBUSB_ERROR_TIMEOUT, an unplugged linker LIBUSB_ERROR_NO_DEVICE.
#include "sim/linker.h"

namespace sim::fakeusb {

// The linker that libusb_open_device_with_vid_pid finds; null: none plugged in.
void attach(Linker* linker);

// Library calls that fail with the given code (0: succeed). A failing open
// (LIBUSB_ERROR_ACCESS: a device node without permission for this user)
// makes libusb_open_device_with_vid_pid find nothing, as the library does,
// and libusb_open return the code.
struct Failures {
  int init = 0;
  int setConfiguration = 0;
  int claimInterface = 0;
  int open = 0;
};
void setFailures(const Failures& failures);

// What the program did to the device and the library, for shutdown checks.
struct Calls {
  int init = 0, exit = 0, open = 0, setConfiguration = 0, claim = 0, release = 0, reset = 0,
      close = 0;
  int bulk = 0;                  // bulk transfers, either direction
  int misuse = 0;                // calls on a null or closed handle, or an unknown endpoint
  unsigned int lastTimeout = 0;  // time-out of the latest bulk transfer, in ms
};
const Calls& calls();

// Forget the linker, the failures and the call counts.
void reset();

}  // namespace sim::fakeusb
