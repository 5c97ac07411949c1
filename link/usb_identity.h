#pragma once
// The linker's USB identity, endpoints and speed: what the program opens and
// what the emulator presents.

constexpr unsigned short LINKER_VID = 0x20A0;
constexpr unsigned short LINKER_PID = 0x4178;
constexpr int LINKER_CONFIGURATION = 1;
constexpr int LINKER_INTERFACE = 0;
constexpr unsigned char ENDPOINT_BULK_OUT = 0x02;
constexpr unsigned char ENDPOINT_BULK_IN = 0x81;

// The linker is a full-speed device: the bus runs in 1 ms frames, and a host
// controller puts at most 19 bulk packets of 64 bytes into one. That is the
// wire time the benchmarks model and the most any run can move.
constexpr long FULL_SPEED_FRAME_MICROS = 1000;
constexpr long FULL_SPEED_PACKETS_PER_FRAME = 19;
