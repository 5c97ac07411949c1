#pragma once
// The bulk transfers on the open linker, with the fixed endpoints and
// time-out. Results are libusb's codes. A transfer carries any whole number of
// 64-byte packets: a request goes out as one transfer, its replies come back
// as one.
//
// Two facts about the link outlive a single exchange:
// - A failed exchange may leave reply packets queued in the linker; the next
//   exchange first drains them, so it never takes an older reply for its own.
// - Once the linker has left the bus, nothing more is sent to it: every later
//   transfer fails at once with LIBUSB_ERROR_NO_DEVICE.
#include "link/packets.h"

// The most packets one request moves: counts are single bytes.
constexpr int MAX_REQUEST_PACKETS = 255;

// Sends `length` bytes; the byte count sent goes to *sent when given.
int sendTransfer(const unsigned char* bytes, int length, int* sent = nullptr);
// Receives up to `length` bytes: ends early on a short packet; *received gets
// the byte count (also on a time-out or error).
int receiveTransfer(unsigned char* dest, int length, int* received);

inline int sendPacket(const unsigned char* packet, int* sent = nullptr) {
  return sendTransfer(packet, PACKET_SIZE, sent);
}
inline int receivePacket(unsigned char* packet, int* received) {
  return receiveTransfer(packet, PACKET_SIZE, received);
}

// Logged once, after the library's lines, when the linker is found gone.
constexpr const char* LINKER_GONE_LINE =
    "The linker is no longer connected: nothing more is sent to it. "
    "Plug it in again and restart the program.";

// The exchange just run failed: replies may be left over.
void markExchangeFailed();
// Logs a transfer's library error. The loss of the linker is logged once per
// connection; later transfers that fail for it log nothing.
void reportTransferError(int code);
// A freshly opened connection: nothing stale, the linker present.
void resetLinkState();
