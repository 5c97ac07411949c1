#pragma once
// The linker's USB identity and endpoints: what the program opens and what
// the emulator presents.

constexpr unsigned short LINKER_VID = 0x20A0;
constexpr unsigned short LINKER_PID = 0x4178;
constexpr int LINKER_CONFIGURATION = 1;
constexpr int LINKER_INTERFACE = 0;
constexpr unsigned char ENDPOINT_BULK_OUT = 0x02;
constexpr unsigned char ENDPOINT_BULK_IN = 0x81;
