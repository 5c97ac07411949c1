#pragma once
// The usbfs side of the virtual linker: answers the ioctls a libusb client
// sends on the device node, hands OUT URBs to the emulated firmware and keeps
// IN URBs queued until the firmware has filled them or ended them with a short
// packet, as a bulk endpoint does; a URB may span any number of packets, and
// an IN URB may wait before its request is sent, or be discarded. Runs
// in umockdev's worker thread and never blocks there.
#include <umockdev.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "sim/linker.h"
#include "sim/virtual_usb.h"

namespace sim {

class UsbfsDevice {
 public:
  using ConfigurationChanged = std::function<void(int value)>;
  using Left = std::function<void()>;
  // `onLeft` runs once, in the worker thread, when the linker is unplugged.
  UsbfsDevice(BulkDevice& linker, std::mutex& linkerMutex, ConfigurationChanged onConfiguration,
              Left onLeft = nullptr);
  ~UsbfsDevice();
  UsbfsDevice(const UsbfsDevice&) = delete;
  UsbfsDevice& operator=(const UsbfsDevice&) = delete;

  // Answers one ioctl (always completes the client).
  void handle(UMockdevIoctlClient* client);
  UsbIoctlCounts counts() const;
  int urbsInFlight() const { return inFlight_; }

 private:
  struct Urb {
    UMockdevIoctlClient* client = nullptr;  // who submitted it
    UMockdevIoctlData* urb = nullptr;       // the client's usbdevfs_urb
    UMockdevIoctlData* buffer = nullptr;    // its data buffer (null when empty)
    bool asked = false;                     // an IN URB the firmware was asked for
    int filled = 0;                         // bytes an IN URB holds so far
  };

  int dispatch(UMockdevIoctlClient* client, unsigned long request);
  void count(unsigned long request);
  int setConfiguration(UMockdevIoctlData* arg);
  int interfaceRequest(UMockdevIoctlData* arg);
  int submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
  int submitBulk(const Urb& urb);
  int reap(UMockdevIoctlData* arg);
  int discard(UMockdevIoctlData* arg);
  void pump();
  bool linkerHasReplies();
  void checkUnplugged();
  void goGone();
  void finish(const Urb& urb, int status, int actualLength);
  void updateInFlight() { inFlight_ = static_cast<int>(pending_.size() + done_.size()); }
  static void release(const Urb& urb);
  void dropDisconnected();

  BulkDevice& linker_;
  std::mutex& linkerMutex_;  // held around every call into the linker
  ConfigurationChanged onConfiguration_;
  Left onLeft_;
  std::deque<Urb> pending_;  // IN URBs waiting for a packet
  std::deque<Urb> done_;     // completed URBs waiting to be reaped
  bool gone_ = false;
  mutable std::mutex countsMutex_;
  UsbIoctlCounts counts_;
  std::atomic<int> inFlight_{0};  // submitted, not yet reaped
};

}  // namespace sim
