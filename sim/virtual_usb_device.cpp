/*
 * Turns usbfs ioctls into calls on the emulated linker and an errno for the client. A submitted
 * URB enters `pending_` if it is bulk IN; an accepted bulk OUT or control URB goes straight to
 * `done_`, from which `reap` hands back the oldest. `pump` moves replies from the linker into
 * waiting IN URBs and runs after OUT data, at a reap, and when replies are already queued. The
 * queues and `gone_` have no lock, so `handle` must stay on one thread; `counts_` and `inFlight_`
 * can be read from others.
 */
#include "sim/virtual_usb_device.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "sim/virtual_usb_descriptors.h"

namespace sim {
namespace {

usbdevfs_urb* urbOf(UMockdevIoctlData* data) { return reinterpret_cast<usbdevfs_urb*>(data->data); }

// Follows a pointer in the client's memory; null when it cannot be read.
UMockdevIoctlData* resolve(UMockdevIoctlData* data, size_t offset, size_t length) {
  // A successful result is a reference the caller owns and must drop, either directly or through
  // `release`.
  GError* error = nullptr;
  UMockdevIoctlData* child = umockdev_ioctl_data_resolve(data, offset, length, &error);
  if (!child) g_clear_error(&error);
  return child;
}

// Reads the ioctl argument itself as a number instead of following it as a pointer; a missing or
// too short argument gives 0.
unsigned long argumentValue(UMockdevIoctlData* arg) {
  unsigned long value = 0;
  if (arg && arg->data_len >= static_cast<int>(sizeof value)) {
    std::memcpy(&value, arg->data, sizeof value);
  }
  return value;
}

}  // namespace

// The linker and its mutex are kept by reference and must outlive this object.
UsbfsDevice::UsbfsDevice(BulkDevice& linker, std::mutex& linkerMutex,
                         ConfigurationChanged onConfiguration, Left onLeft)
    : linker_(linker),
      linkerMutex_(linkerMutex),
      onConfiguration_(std::move(onConfiguration)),
      onLeft_(std::move(onLeft)) {}

UsbfsDevice::~UsbfsDevice() {
  for (const Urb& urb : pending_) release(urb);
  for (const Urb& urb : done_) release(urb);
}

UsbIoctlCounts UsbfsDevice::counts() const {
  std::lock_guard<std::mutex> lock(countsMutex_);
  return counts_;
}

void UsbfsDevice::handle(UMockdevIoctlClient* client) {
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  // Counted before dispatch, so requests that end in an error are included.
  count(request);
  // Runs before the unplug check, so that URBs of departed clients are not completed and queued
  // for someone else to reap.
  dropDisconnected();
  checkUnplugged();
  // Once unplugged, only URBs completed by the unplug can still be reaped.
  const bool reapable = request == USBDEVFS_REAPURBNDELAY && !done_.empty();
  const int error = gone_ && !reapable ? ENODEV : dispatch(client, request);
  // Must precede the completion: once the client's ioctl returns, `urbsInFlight` already reflects
  // it.
  updateInFlight();
  umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
}

// A client that closed the node or died leaves its URBs behind; left in the
// queue, its IN URB would take the next client's reply.
void UsbfsDevice::dropDisconnected() {
  for (std::deque<Urb>* urbs : {&pending_, &done_}) {
    for (auto it = urbs->begin(); it != urbs->end();) {
      if (umockdev_ioctl_client_get_connected(it->client)) {
        ++it;
        continue;
      }
      // The references go first, because `erase` destroys the entry that holds them.
      release(*it);
      it = urbs->erase(it);
    }
  }
}

// Returns 0 or a positive errno, which `handle` turns into a -1 result with that errno.
int UsbfsDevice::dispatch(UMockdevIoctlClient* client, unsigned long request) {
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* caps = resolve(arg, 0, sizeof(unsigned int));
      if (!caps) return EFAULT;
      // These flags tell libusb that it may submit a large bulk transfer as a single URB, which is
      // why `pump` fills one URB over several rounds.
      const unsigned int value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                 USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
      std::memcpy(caps->data, &value, sizeof value);
      g_object_unref(caps);
      return 0;
    }
    case USBDEVFS_SETCONFIGURATION: return setConfiguration(arg);
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: return interfaceRequest(arg);
    case USBDEVFS_RESET: {
      std::lock_guard<std::mutex> lock(linkerMutex_);
      linker_.usbReset();
      return 0;
    }
    case USBDEVFS_SUBMITURB: return submit(client, arg);
    case USBDEVFS_REAPURBNDELAY: return reap(arg);
    case USBDEVFS_DISCARDURB: return discard(arg);
    default: return ENOTTY;
  }
}

void UsbfsDevice::count(unsigned long request) {
  std::lock_guard<std::mutex> lock(countsMutex_);
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: ++counts_.capabilities; break;
    case USBDEVFS_SETCONFIGURATION: ++counts_.setConfiguration; break;
    case USBDEVFS_CLAIMINTERFACE: ++counts_.claim; break;
    case USBDEVFS_RELEASEINTERFACE: ++counts_.release; break;
    case USBDEVFS_RESET: ++counts_.reset; break;
    case USBDEVFS_SUBMITURB: ++counts_.submit; break;
    case USBDEVFS_REAPURBNDELAY: ++counts_.reap; break;
    case USBDEVFS_DISCARDURB: ++counts_.discard; break;
    default: ++counts_.other; break;
  }
}

int UsbfsDevice::setConfiguration(UMockdevIoctlData* arg) {
  UMockdevIoctlData* value = resolve(arg, 0, sizeof(int));
  if (!value) return EFAULT;
  int config = 0;
  std::memcpy(&config, value->data, sizeof config);
  g_object_unref(value);
  // usbfs takes -1 as "unconfigure"; it and 0 are both reported to the callback as 0.
  if (config != kLinkerConfiguration && config != -1 && config != 0) return EINVAL;
  if (onConfiguration_) onConfiguration_(config == kLinkerConfiguration ? config : 0);
  return 0;
}

// Serves claim and release alike: it checks the interface number and keeps no record of who holds
// the interface.
int UsbfsDevice::interfaceRequest(UMockdevIoctlData* arg) {
  UMockdevIoctlData* value = resolve(arg, 0, sizeof(unsigned int));
  if (!value) return EFAULT;
  unsigned int number = 0;
  std::memcpy(&number, value->data, sizeof number);
  g_object_unref(value);
  return number == static_cast<unsigned int>(kLinkerInterface) ? 0 : ENOENT;
}

// Collects three references (URB, client, buffer). They pass to a queue on success, and each error
// path after the first must release them.
int UsbfsDevice::submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
  Urb urb;
  urb.urb = resolve(arg, 0, sizeof(usbdevfs_urb));
  if (!urb.urb) return EFAULT;
  // The client is kept beyond this ioctl so that `dropDisconnected` can later ask whether it is
  // still there.
  urb.client = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
  const usbdevfs_urb* u = urbOf(urb.urb);
  // Checked before the length is converted to `size_t`, where a negative value would become huge.
  if (u->buffer_length < 0) {
    release(urb);
    return EINVAL;
  }
  if (u->buffer_length > 0) {
    urb.buffer = resolve(urb.urb, offsetof(usbdevfs_urb, buffer), u->buffer_length);
    if (!urb.buffer) {
      release(urb);
      return EFAULT;
    }
  }
  if (u->type == USBDEVFS_URB_TYPE_CONTROL) {  // string descriptors and the like
    // The submission succeeds and the failure arrives at the reap, as a stalled control endpoint
    // reports it.
    finish(urb, -EPIPE, 0);
    return 0;
  }
  const bool knownEndpoint = u->endpoint == kLinkerEndpointOut || u->endpoint == kLinkerEndpointIn;
  if (u->type != USBDEVFS_URB_TYPE_BULK || !knownEndpoint) {
    release(urb);
    return ENOENT;
  }
  return submitBulk(urb);
}

int UsbfsDevice::submitBulk(const Urb& urb) {
  usbdevfs_urb* u = urbOf(urb.urb);
  if (u->endpoint == kLinkerEndpointIn) {
    pending_.push_back(urb);
    // An IN URB submitted ahead of its request is not yet a poll that finds
    // nothing: the firmware is asked once the request is in, or when the
    // client reaps. Replies already queued are handed over at once.
    if (linkerHasReplies()) pump();
    return 0;
  }
  bool accepted;
  {
    // The scope ends the lock before `checkUnplugged`, which takes the same non-recursive mutex
    // and would deadlock.
    std::lock_guard<std::mutex> lock(linkerMutex_);
    accepted = linker_.hostOut(urb.buffer ? urb.buffer->data : nullptr, u->buffer_length);
  }
  checkUnplugged();
  // The OUT data itself can make the linker leave the bus. If it was refused, the submission fails
  // and the URB is not queued; if it was accepted, it still completes normally.
  if (!accepted && gone_) {
    release(urb);
    return ENODEV;
  }
  finish(urb, 0, u->buffer_length);
  // The data just sent may have produced the reply an earlier IN URB is waiting for.
  pump();
  return 0;
}

int UsbfsDevice::reap(UMockdevIoctlData* arg) {
  pump();
  if (done_.empty()) return gone_ ? ENODEV : EAGAIN;
  // Resolved before the pop, so a bad pointer leaves the URB in the queue for another reap.
  UMockdevIoctlData* slot = resolve(arg, 0, sizeof(void*));
  if (!slot) return EFAULT;
  const Urb urb = done_.front();
  done_.pop_front();
  umockdev_ioctl_data_set_ptr(slot, 0, urb.urb);  // hands the URB and its buffer back
  g_object_unref(slot);
  release(urb);
  return 0;
}

// Finds the URB by its address in the client's memory. The discarded URB moves to `done_` with
// -ENOENT and the bytes it holds so far, and still has to be reaped.
int UsbfsDevice::discard(UMockdevIoctlData* arg) {
  const unsigned long address = argumentValue(arg);
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->urb->client_addr != address) continue;
    const Urb urb = *it;
    pending_.erase(it);
    finish(urb, -ENOENT, urb.filled);
    return 0;
  }
  return EINVAL;  // already completed, as the kernel answers
}

// Gives waiting IN URBs the packets the firmware has ready, in order. A URB
// that the firmware could not fill yet stays first in line with what it got.
void UsbfsDevice::pump() {
  while (!pending_.empty() && !gone_) {
    Urb& waiting = pending_.front();
    const int capacity = urbOf(waiting.urb)->buffer_length;
    // Continues behind earlier data: with a 128-byte buffer and 64 bytes filled, the firmware
    // writes at offset 64 and has 64 bytes left. A zero-length URB has no buffer.
    unsigned char* room = waiting.buffer ? waiting.buffer->data + waiting.filled : nullptr;
    int got = 0;
    BulkDevice::In status;
    {
      std::lock_guard<std::mutex> lock(linkerMutex_);
      // libusb polls while it waits; the firmware sees each IN transfer once.
      if (waiting.asked && linker_.pendingReplies() == 0) return;
      waiting.asked = true;
      status = linker_.hostIn(room, capacity - waiting.filled, &got);
    }
    // Bytes count even when the status is Waiting, so the next round resumes after them.
    waiting.filled += got;
    if (status == BulkDevice::In::Waiting || status == BulkDevice::In::Gone) {
      checkUnplugged();
      return;
    }
    // Copied, because `pop_front` destroys the element `waiting` refers to.
    const Urb urb = waiting;
    pending_.pop_front();
    finish(urb, status == BulkDevice::In::Overflow ? -EOVERFLOW : 0, urb.filled);
  }
}

bool UsbfsDevice::linkerHasReplies() {
  std::lock_guard<std::mutex> lock(linkerMutex_);
  return linker_.pendingReplies() > 0;
}

// Leaving is final: once `gone_` is set the linker is not asked again. `goGone` runs after the
// lock is dropped, so the `onLeft_` callback does not run under the linker's mutex.
void UsbfsDevice::checkUnplugged() {
  if (gone_) return;
  bool unplugged;
  {
    std::lock_guard<std::mutex> lock(linkerMutex_);
    unplugged = linker_.unplugged();
  }
  if (unplugged) goGone();
}

// The device left the bus: what was in flight completes with -ESHUTDOWN.
void UsbfsDevice::goGone() {
  gone_ = true;
  while (!pending_.empty()) {
    // `finish` copies the URB into `done_` before the pop, so its references move over, in
    // submission order.
    finish(pending_.front(), -ESHUTDOWN, pending_.front().filled);
    pending_.pop_front();
  }
  if (onLeft_) onLeft_();
}

// Writes the result into the client's URB, with the status as 0 or a negative errno, and passes
// the references on to `done_`. The caller removes the URB from `pending_`.
void UsbfsDevice::finish(const Urb& urb, int status, int actualLength) {
  usbdevfs_urb* u = urbOf(urb.urb);
  u->status = status;
  u->actual_length = actualLength;
  done_.push_back(urb);
}

// Accepts a half-built URB, as the error paths of `submit` pass one; the caller must also drop its
// queue entry.
void UsbfsDevice::release(const Urb& urb) {
  if (urb.buffer) g_object_unref(urb.buffer);
  if (urb.urb) g_object_unref(urb.urb);
  if (urb.client) g_object_unref(urb.client);
}

}  // namespace sim
