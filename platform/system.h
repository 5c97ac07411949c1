#pragma once
// What the system gives beyond files: the local time and random numbers.
#include <ctime>

// `when` as the local date and time.
std::tm localTime(std::time_t when);
// A random number from the system; 0 when it has none to give.
unsigned int systemRandom();
