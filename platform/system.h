#pragma once
// What the system gives beyond files: the local time, random numbers, its
// own name and version, and what it asks before a program may open a USB
// device.
#include <ctime>
#include <string>
#include <vector>

// `when` as the local date and time.
std::tm localTime(std::time_t when);
// A random number from the system; 0 when it has none to give.
unsigned int systemRandom();
// The system, its version and the machine for a bug report: "Linux
// 6.1.0-18-amd64 x86_64 (Debian GNU/Linux 12 (bookworm))", "Windows
// 10.0.19045 x86_64 (wine 8.0)".
std::string systemDescription();
// What must be in place here before this user's programs may open the
// linker, as a hint names it: the udev rule; the driver bound to it.
const char* usbAccessNeeds();
// Why a linker the system lists may not be opened by this program, and what
// mends it, in lines short enough for the GUI's narrow log: on Linux the
// library refuses a device whose node this user may not open; on Windows, one that
// another program has open already.
std::vector<std::string> linkerRefusedHint();
