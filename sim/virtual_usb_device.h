#pragma once
// The usbfs side of the virtual linker: answers the ioctls a libusb client
// sends on the device node, hands OUT URBs to the emulated firmware and keeps
// IN URBs queued until the firmware has a packet for them. Runs in umockdev's
// worker thread and never blocks there.
#include <deque>
#include <functional>
#include <mutex>

#include <umockdev.h>

#include "sim/linker.h"
#include "sim/virtual_usb.h"

namespace sim {

class UsbfsDevice {
 public:
  using ConfigurationChanged = std::function<void(int value)>;
  UsbfsDevice(Linker& linker, std::mutex& linkerMutex, ConfigurationChanged onConfiguration);
  ~UsbfsDevice();
  UsbfsDevice(const UsbfsDevice&) = delete;
  UsbfsDevice& operator=(const UsbfsDevice&) = delete;

  // Answers one ioctl (always completes the client).
  void handle(UMockdevIoctlClient* client);
  UsbIoctlCounts counts() const;

 private:
  struct Urb {
    UMockdevIoctlData* urb = nullptr;     // the client's usbdevfs_urb
    UMockdevIoctlData* buffer = nullptr;  // its data buffer (null when empty)
    bool asked = false;                   // an IN URB the firmware was asked for
  };

  int dispatch(unsigned long request, UMockdevIoctlData* arg);
  void count(unsigned long request);
  int setConfiguration(UMockdevIoctlData* arg);
  int interfaceRequest(UMockdevIoctlData* arg, bool claim);
  int submit(UMockdevIoctlData* arg);
  int submitBulk(const Urb& urb);
  int reap(UMockdevIoctlData* arg);
  int discard(UMockdevIoctlData* arg);
  void pump();
  void checkUnplugged();
  void goGone();
  void finish(const Urb& urb, int status, int actualLength);
  static void release(const Urb& urb);

  Linker& linker_;
  std::mutex& linkerMutex_;  // held around every call into the linker
  ConfigurationChanged onConfiguration_;
  std::deque<Urb> pending_;  // IN URBs waiting for a packet
  std::deque<Urb> done_;     // completed URBs waiting to be reaped
  bool claimed_ = false;
  bool gone_ = false;
  mutable std::mutex countsMutex_;
  UsbIoctlCounts counts_;
};

}  // namespace sim
