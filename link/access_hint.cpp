#include "link/access_hint.h"

#include <cstdio>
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

int countLinkers(libusb_context* ctx) {
  libusb_device** devices = nullptr;
  const ssize_t count = libusb_get_device_list(ctx, &devices);
  int linkers = 0;
  for (ssize_t i = 0; i < count; ++i)
    if (isLinkerDevice(devices[i])) ++linkers;
  if (count >= 0) libusb_free_device_list(devices, 1);
  return linkers;
}

// On Windows a device opens only through a driver bound to it (WinUSB,
// libusbK or libusb0); without one the library gives LIBUSB_ERROR_NOT_SUPPORTED.
// Short lines: the GUI's log is narrow.
std::vector<std::string> driverHint() {
  char id[48];
  std::snprintf(id, sizeof id, "%04x:%04x) with a driver tool such", LINKER_VID, LINKER_PID);
  return {"The linker is there, but it has no", "driver that lets programs open it:",
          "bind WinUSB to the linker (USB ID",  id,
          "as Zadig, then unplug the linker",   "and plug it in again."};
}
}  // namespace

std::vector<std::string> refusalHint(int openResult) {
  if (openResult == LIBUSB_ERROR_ACCESS) return linkerRefusedHint();
  if (openResult == LIBUSB_ERROR_NOT_SUPPORTED) return driverHint();
  return {};
}

void hintIfLinkerDenied(libusb_context* ctx) {
  const std::vector<std::string> hint = refusalHint(openResultOfFirstLinker(ctx));
  if (hint.empty()) return;
  printWindow("");
  for (const std::string& line : hint) printWindow("%s", line.c_str());
}

LinkerSighting lookForLinker() {
  LinkerSighting seen;
  libusb_context* ctx = nullptr;
  if (libusb_init(&ctx) < 0) return seen;
  seen.libraryStarted = true;
  seen.attached = countLinkers(ctx);
  seen.openResult = openResultOfFirstLinker(ctx);
  libusb_exit(ctx);
  return seen;
}

void printLinkerChecks() { printWindow("Check the cable and %s.", usbAccessNeeds()); }
