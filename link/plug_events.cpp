/*
 * Follows the linker on the bus in two independent ways. The callback notes an event in one
 * variable, and takePlugEvent lets the library deliver what is pending, then hands over and clears
 * that variable. linkerOnBus shares none of this and lists the devices afresh.
 */
#include "link/plug_events.h"

#include <libusb.h>

#include "link/usb_identity.h"
#include "link/usb_link.h"

namespace {
// One slot, not a queue: an arrival and a departure between two calls leave only Left.
PlugEvent latest = PlugEvent::None;

// Runs inside the library's event handling: it only notes the event, since
// a callback may not close the device it is told about.
int LIBUSB_CALL notePlugEvent(libusb_context*, libusb_device*, libusb_hotplug_event event, void*) {
  latest = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? PlugEvent::Arrived : PlugEvent::Left;
  return 0;  // stay registered
}
}  // namespace

bool watchPlugEvents() {
  latest = PlugEvent::None;
  if (!g_ctx || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) return false;
  const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
  return libusb_hotplug_register_callback(g_ctx, events, LIBUSB_HOTPLUG_NO_FLAGS, LINKER_VID,
                                          LINKER_PID, LIBUSB_HOTPLUG_MATCH_ANY, notePlugEvent,
                                          nullptr, nullptr) == LIBUSB_SUCCESS;
}

PlugEvent takePlugEvent() {
  if (g_ctx) {
    // A zero timeout makes the call return at once; notePlugEvent can run inside it, before latest
    // is read.
    timeval now{0, 0};
    libusb_handle_events_timeout_completed(g_ctx, &now, nullptr);
  }
  const PlugEvent event = latest;
  latest = PlugEvent::None;
  return event;
}

bool linkerOnBus() {
  libusb_context* ctx = nullptr;
  if (libusb_init(&ctx) < 0) return false;
  libusb_device** devices = nullptr;
  const ssize_t count = libusb_get_device_list(ctx, &devices);
  bool found = false;
  for (ssize_t i = 0; i < count && !found; ++i) found = isLinkerDevice(devices[i]);
  // A negative count means no list was made; the 1 also drops the list's references to the
  // devices.
  if (count >= 0) libusb_free_device_list(devices, 1);
  libusb_exit(ctx);
  return found;
}
