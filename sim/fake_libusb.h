#pragma once
// The in-process stand-in for the libusb calls the program makes, linked into
// test and benchmark executables instead of the real library. Transfers of any
// length reach the attached emulated linker at once: an IN transfer it cannot
// fill is an immediate LIBUSB_ERROR_TIMEOUT (with the bytes it did get), an
// unplugged linker LIBUSB_ERROR_NO_DEVICE.
//
// Submitted (asynchronous) transfers reach the linker only when the program
// handles events: an IN transfer submitted before a request is sent then
// finds the request's reply, as the host controller's polls would. It ends as
// a synchronous one would (LIBUSB_TRANSFER_TIMED_OUT for the time-out), or
// LIBUSB_TRANSFER_CANCELLED when cancelled first; its callback runs inside
// libusb_handle_events_timeout_completed, which never waits.
//
// No time passes, but each transfer that reaches the linker adds its USB
// frames to the linker's modelled clock (Linker::clock), for benchmarks.
//
// To cut the cable at a chosen point, attach a linker set up with
// Linker::unplugAfter; reset() and a fresh Linker start the next run clean.
#include "sim/linker.h"

namespace sim::fakeusb {

// The linker that libusb_open_device_with_vid_pid finds (the emulated one or
// a trace played back); null: none plugged in.
void attach(BulkDevice* linker);
// The linker comes on the bus `ms` milliseconds from now; until then none is.
void attachAfter(BulkDevice* linker, long ms);

// Whether the library claims hot-plug events (true by default, as on Linux;
// false as on Windows). A callback registered for them is told of each
// arrival and departure of the linker inside event handling, as the library
// does; false: registering fails with LIBUSB_ERROR_NOT_SUPPORTED.
void setHotplug(bool available);

// Library calls that fail with the given code (0: succeed). A failing open
// (LIBUSB_ERROR_ACCESS: a device node without permission for this user;
// LIBUSB_ERROR_NOT_SUPPORTED: on Windows, a device without a driver that lets
// programs open it) makes libusb_open_device_with_vid_pid find nothing, as
// the library does, and libusb_open return the code.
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
  int bulk = 0;                  // bulk transfers, either direction, submitted ones included
  int allocated = 0;             // libusb_alloc_transfer calls
  int freed = 0;                 // libusb_free_transfer calls on a transfer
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
  // An IN transfer submitted before the OUT transfer that went just ahead of
  // it: the host could poll for it in that transfer's frames.
  bool submittedBeforeOut;
};
// Called after every bulk transfer, when it ends; null (the default): nobody
// watches.
void observeTransfers(void (*observer)(const Transfer&));

// Submitted transfers not yet ended.
int transfersInFlight();

// Forget the linker, the hot-plug setting and callback, the failures, the call counts, the observer
// and any transfers in flight (never ended).
void reset();

}  // namespace sim::fakeusb
