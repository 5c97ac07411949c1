#pragma once
// The link's state below the exchange: the library context and the open
// linker's handle, with the library's error wording. Only link/ (and the
// tests and the emulator) see libusb; everything above asks link/connection.h.
#include <libusb.h>

#include <string>

constexpr unsigned int TRANSFER_TIMEOUT_MS = 2000;

extern libusb_context* g_ctx;
extern libusb_device_handle* devh;

// Whether `device` is a linker, by its USB identity.
bool isLinkerDevice(libusb_device* device);

void print_libusb_error(int code);
// The library's name of a result code ("LIBUSB_ERROR_ACCESS"), as
// print_libusb_error names it; "unknown" for a code it does not know.
std::string usbErrorName(int code);
// The library's version as it reports it at run time: "1.0.26.11724".
std::string usbLibraryVersion();
