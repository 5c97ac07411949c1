#include "link/access_hint.h"

#include <string>

#include "link/log.h"
#include "link/usb_identity.h"
#include "link/usb_link.h"
#include "platform/system.h"

namespace {
// The result of opening the first attached linker: 0 when it opens now (it is
// closed again) or when none is attached.
int openResultOfFirstLinker(libusb_context* ctx) {
  libusb_device** devices = nullptr;
  const ssize_t count = libusb_get_device_list(ctx, &devices);
  int result = 0;
  for (ssize_t i = 0; i < count; ++i) {
    if (!isLinkerDevice(devices[i])) continue;
    libusb_device_handle* handle = nullptr;
    result = libusb_open(devices[i], &handle);
    if (result == 0) libusb_close(handle);
    break;
  }
  if (count >= 0) libusb_free_device_list(devices, 1);
  return result;
}

void printAccessHint() {
  printWindow("");
  for (const std::string& line : linkerRefusedHint()) printWindow("%s", line.c_str());
}

// On Windows a device opens only through a driver bound to it (WinUSB,
// libusbK or libusb0); without one the library gives this code. Short
// lines: the GUI's log is narrow.
void printDriverHint() {
  printWindow("");
  printWindow("The linker is there, but it has no");
  printWindow("driver that lets programs open it:");
  printWindow("bind WinUSB to the linker (USB ID");
  printWindow("%04x:%04x) with a driver tool such", LINKER_VID, LINKER_PID);
  printWindow("as Zadig, then unplug the linker");
  printWindow("and plug it in again.");
}
}  // namespace

void hintIfLinkerDenied(libusb_context* ctx) {
  const int result = openResultOfFirstLinker(ctx);
  if (result == LIBUSB_ERROR_ACCESS) printAccessHint();
  if (result == LIBUSB_ERROR_NOT_SUPPORTED) printDriverHint();
}

void printLinkerChecks() { printWindow("Check the cable and %s.", usbAccessNeeds()); }
