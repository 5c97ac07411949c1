#pragma once
// Why a linker that is plugged in could not be opened: without a udev rule
// the device node belongs to root, and on Windows without a driver bound to
// it no program may open it; the library's open-by-ID call only says "not
// found" either way; and on Windows a linker another program has open is
// refused too.
#include <libusb.h>

// Tries the first attached linker once more by itself; when that is refused
// ("access denied"), logs that the linker is there, why this system refuses
// it and what mends that (the udev rule; closing the other program); when
// the device has no driver that lets programs open it, logs that and names
// the driver to bind. Logs nothing otherwise.
void hintIfLinkerDenied(libusb_context* ctx);

// One line on what to check when no linker was found: the cable, and what
// this system needs before a program may open the linker.
void printLinkerChecks();
