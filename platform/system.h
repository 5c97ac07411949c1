#pragma once
// What the system gives beyond files: the local time, random numbers, and
// what it asks before a program may open a USB device.
#include <ctime>

// `when` as the local date and time.
std::tm localTime(std::time_t when);
// A random number from the system; 0 when it has none to give.
unsigned int systemRandom();
// What must be in place here before this user's programs may open the
// linker, as a hint names it: the udev rule; the driver bound to it.
const char* usbAccessNeeds();
