#pragma once
// The linker firmware the program works with. Start-up goes no further with
// any other, so an operation knows the firmware it runs on.
constexpr unsigned char EXPECTED_FW_MAJOR = 0;
constexpr unsigned char EXPECTED_FW_MINOR = 13;
