#pragma once
// What answers the host on the linker's two bulk endpoints: the emulated
// linker, or a recorded trace played back. The libusb stand-in and the
// virtual USB device hand their transfers to one of these and never know
// which.
#include "sim/model_clock.h"

namespace sim {

class BulkDevice {
 public:
  virtual ~BulkDevice() = default;

  // One host OUT transfer: 64-byte packets, a shorter tail as a short packet,
  // nothing at all as one zero-length packet. False when the device is (or
  // goes) unplugged.
  virtual bool hostOut(const unsigned char* data, int len) = 0;

  enum class In {
    Done,      // full, or ended by a short packet
    Waiting,   // nothing (more) to send yet: the host waits (and times out)
    Overflow,  // the next packet is larger than the room left
    Gone,      // unplugged before or during the transfer
  };
  // One host IN transfer of up to `capacity` bytes; *len: the bytes delivered.
  virtual In hostIn(unsigned char* data, int capacity, int* len) = 0;
  // Replies the host can read now.
  virtual int pendingReplies() const = 0;
  // A USB port reset.
  virtual void usbReset() = 0;
  virtual bool unplugged() const = 0;
  // The modelled time of the transfers (see ModelClock), which the libusb
  // stand-in adds to.
  virtual ModelClock& clock() = 0;
};

}  // namespace sim
