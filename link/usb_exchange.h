#pragma once
// One 64-byte bulk transfer each way on the open linker, with the fixed
// endpoints and time-out. Results are libusb's codes.

// Sends one packet; the byte count sent goes to *sent when given.
int sendPacket(const unsigned char* packet, int* sent = nullptr);
// Receives up to one packet; *received gets the byte count.
int receivePacket(unsigned char* packet, int* received);
