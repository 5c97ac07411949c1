/*
 * Keeps the library context and the open linker's handle for the transfer code, and puts libusb's
 * numeric results into words. One table serves both the logged error lines and the bare error
 * name, so the two agree. A device is recognised by the vendor and product numbers in its
 * descriptor.
 */
#include "link/usb_link.h"

#include "link/log.h"
#include "link/usb_identity.h"

libusb_context* g_ctx = nullptr;
libusb_device_handle* devh = nullptr;

namespace {
struct ErrorText {
  int code;
  const char* name;
  const char* text;  // null: the name line already says it all
};

const ErrorText kErrors[] = {
    {-1, "Error: LIBUSB_ERROR_IO", "Input/output error."},
    {-2, "Error: LIBUSB_ERROR_INVALID_PARAM", "Invalid parameter."},
    {-3, "Error: LIBUSB_ERROR_ACCESS", "Access denied (insufficient permissions)."},
    {-4, "Error: LIBUSB_ERROR_NO_DEVICE", "No such device (it may have been disconnected)."},
    {-5, "Error: LIBUSB_ERROR_NOT_FOUND", "Entity not found."},
    {-6, "Error: LIBUSB_ERROR_BUSY", "Resource busy."},
    {-7, "Error: LIBUSB_ERROR_TIMEOUT", "Operation timed out."},
    {-8, "Error: LIBUSB_ERROR_OVERFLOW", "Overflow."},
    {-9, "Error: LIBUSB_ERROR_PIPE", "Pipe error."},
    {-10, "Error:LIBUSB_ERROR_INTERRUPTED", "System call interrupted (perhaps due to signal)."},
    {-11, "Error: LIBUSB_ERROR_NO_MEM", "Insufficient memory."},
    {-12, "Error: LIBUSB_ERROR_NOT_SUPPORTED",
     "Operation not supported or unimplemented on this platform."},
    {-99, "Error: LIBUSB_ERROR_OTHER\nOther error.", nullptr},
};

}  // namespace

void print_libusb_error(int code) {
  printWindow("");
  for (const ErrorText& e : kErrors) {
    if (e.code != code) continue;
    printWindow("%s", e.name);
    if (e.text) printWindow("%s", e.text);
    return;
  }
  printWindow("Error: unkown error.");
}

std::string usbErrorName(int code) {
  for (const ErrorText& e : kErrors) {
    if (e.code != code) continue;
    const std::string name = e.name;
    // Searching for the prefix skips "Error:" with or without a space after it, and cutting at the
    // newline drops the text that the -99 entry carries: start 7, newline at 25, 18 characters
    // kept. Without a newline, find gives npos and substr stops at the end of the string.
    const std::size_t start = name.find("LIBUSB_");
    return name.substr(start, name.find('\n') - start);
  }
  return "unknown";
}

std::string usbLibraryVersion() {
  const libusb_version* v = libusb_get_version();
  return std::to_string(v->major) + "." + std::to_string(v->minor) + "." +
         std::to_string(v->micro) + "." + std::to_string(v->nano) + (v->rc ? v->rc : "");
}

bool isLinkerDevice(libusb_device* device) {
  // A descriptor that cannot be read counts as no match.
  libusb_device_descriptor d{};
  return libusb_get_device_descriptor(device, &d) == 0 && d.idVendor == LINKER_VID &&
         d.idProduct == LINKER_PID;
}
