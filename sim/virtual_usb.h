#pragma once
// A virtual USB device for the real libusb: umockdev's testbed plus an ioctl
// handler that hands every URB to the emulated linker. Create it before
// libusb_init and destroy it after libusb_exit; one per process at a time.
// A process that is to see it must run with libumockdev-preload.so.0 preloaded
// (children inherit the testbed through UMOCKDEV_DIR).
#include <chrono>
#include <memory>
#include <mutex>

#include "sim/linker.h"

namespace sim {

// The ioctls that reached the linker's device node, by kind.
struct UsbIoctlCounts {
  int capabilities = 0;
  int setConfiguration = 0;
  int claim = 0;
  int release = 0;
  int reset = 0;
  int submit = 0;
  int reap = 0;
  int discard = 0;
  int other = 0;  // answered with ENOTTY
  int total() const {
    return capabilities + setConfiguration + claim + release + reset + submit + reap + discard +
           other;
  }
};

class VirtualUsb {
 public:
  // `linker` (the emulated one or a trace played back) null: the bus exists
  // but no linker is plugged in. With
  // `plugAfter`, the linker comes on the bus that long after construction,
  // from a thread of its own (a client then finds it by a fresh look at the
  // bus: no hot-plug event is sent). A linker unplugged (Linker::unplugAfter,
  // unplugNow) leaves the bus once the device sees it gone, at its next
  // ioctl, again without an event. Throws std::runtime_error when umockdev
  // cannot set the testbed up.
  explicit VirtualUsb(BulkDevice* linker,
                      std::chrono::milliseconds plugAfter = std::chrono::milliseconds(0));
  ~VirtualUsb();
  VirtualUsb(const VirtualUsb&) = delete;
  VirtualUsb& operator=(const VirtualUsb&) = delete;

  // The device's URBs reach the linker from umockdev's worker thread. Any
  // other thread that touches the linker while a client may be talking to it
  // holds this lock; never hold it across a libusb call (the handler would
  // wait for it while the call waits for the handler).
  std::unique_lock<std::mutex> lockLinker();

  UsbIoctlCounts counts() const;
  // URBs submitted and not yet reaped (a clean client leaves none behind).
  int urbsInFlight() const;
  // The testbed's root directory (/tmp/umockdev.XXXXXX).
  std::string rootDir() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
