#pragma once
// A virtual USB device for the real libusb: umockdev's testbed plus an ioctl
// handler that hands every URB to the emulated linker. Create it before
// libusb_init and destroy it after libusb_exit; one per process at a time.
// A process that is to see it must run with libumockdev-preload.so.0 preloaded
// (children inherit the testbed through UMOCKDEV_DIR).
#include "sim/linker.h"

namespace sim {

class VirtualUsb {
 public:
  // `linker` null: the bus exists but no linker is plugged in.
  explicit VirtualUsb(Linker* linker);
  ~VirtualUsb();
  VirtualUsb(const VirtualUsb&) = delete;
  VirtualUsb& operator=(const VirtualUsb&) = delete;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace sim
