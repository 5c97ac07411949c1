#pragma once
// Why a linker that is plugged in could not be opened: without a udev rule
// the device node belongs to root, and the library's open-by-ID call only
// says "not found".
#include <libusb.h>

// Tries the first attached linker once more by itself; when that is refused
// for lack of permission, logs that the linker is there but not accessible
// to this user and names the udev rule that grants access. Logs nothing
// otherwise.
void hintIfLinkerDenied(libusb_context* ctx);
