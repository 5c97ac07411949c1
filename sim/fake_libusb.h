#pragma once
// The in-process stand-in for the libusb calls the program makes, linked into
// test and benchmark executables instead of the real library. Transfers of any
// length reach the attached emulated linker at once: an IN transfer it cannot
// fill is an immediate LIBUSB_ERROR_TIMEOUT (with the bytes it did get), an
// unplugged linker LIBUSB_ERROR_NO_DEVICE.
//
// To cut the cable at a chosen point, attach a linker set up with
// Linker::unplugAfter; reset() and a fresh Linker start the next run clean.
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

// One bulk transfer, for benchmarks that model the bus and replay what the
// linker was sent.
struct Transfer {
  unsigned char endpoint;
  const unsigned char* data;  // the caller's buffer
  int length;                 // asked for
  int bytes;                  // moved (sent or received)
};
// Called after every bulk transfer; null (the default): nobody watches.
void observeTransfers(void (*observer)(const Transfer&));

// Forget the linker, the failures, the call counts and the observer.
void reset();

}  // namespace sim::fakeusb
