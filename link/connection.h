#pragma once
// The USB connection to the linker for the whole run: opened once at
// start-up, ended once at shutdown, never reopened.
#include "link/firmware.h"
#include "link/usb_identity.h"

constexpr unsigned char LED_VALUE_SHUTDOWN = 2;

// Opening steps: init, open by VID/PID, configuration, interface, firmware
// check. Every failure is logged. `afterVersionLine`, when given, runs right
// after the version line is logged (the GUI draws it there). Returns true only
// when the linker runs the expected firmware.
bool openLinker(void (*afterVersionLine)() = nullptr);

// After an opening that failed: when no linker was found (the library is
// set up, no device open), one line on what to check. Logs nothing otherwise.
// True when it logged the line: no linker was found.
bool printChecksIfNoLinker();

// Closing steps, whatever state the opening left: LED, release, reset and
// close when a device is open, then the library context. False when an open
// linker did not answer the LED command as asked (the log says how).
bool closeLinker();

// The linker has left the bus: its handle is closed without a word to it,
// the context stays (it carries the hot-plug registration).
void dropLinker();

int checkLinker(unsigned char* major, unsigned char* minor);
// True when the linker answered with success; failures are logged.
bool build_brindle_led(unsigned char value);
// The firmware version the linker gave at the latest opening; false when it
// gave none (no linker, or no answer to the version request).
bool linkerFirmware(unsigned char* major, unsigned char* minor);

// Whether a linker is open now.
bool linkerOpen();
// Whether the USB library is set up (from the opening until closeLinker).
bool usbLibraryOpen();
