#pragma once
// Why a linker that is plugged in could not be opened: without a udev rule
// the device node belongs to root, and on Windows without a driver bound to
// it no program may open it; the library's open-by-ID call only says "not
// found" either way; and on Windows a linker another program has open is
// refused too.
#include <libusb.h>

#include <string>
#include <vector>

// Tries the first attached linker once more by itself; when that is refused
// ("access denied"), logs that the linker is there, why this system refuses
// it and what mends that (the udev rule; closing the other program); when
// the device has no driver that lets programs open it, logs that and names
// the driver to bind. Logs nothing otherwise.
void hintIfLinkerDenied(libusb_context* ctx);

// One line on what to check when no linker was found: the cable, and what
// this system needs before a program may open the linker.
void printLinkerChecks();

// What the USB library sees of linkers before the program opens one, in a
// context of its own: the check-up's first questions.
struct LinkerSighting {
  bool libraryStarted = false;
  int attached = 0;    // devices with the linker's USB ID
  int openResult = 0;  // opening the first of them: 0, or the library's code
};
LinkerSighting lookForLinker();

// Why an open that gave `openResult` was refused and what mends it, in the
// lines the log shows for it; empty for a result with no known cause.
std::vector<std::string> refusalHint(int openResult);
