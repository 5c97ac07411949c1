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

// Sends `length` bytes of a request that has no reply; the byte count sent
// goes to *sent when given.
int sendTransfer(const unsigned char* bytes, int length, int* sent = nullptr);

// What one request and its reply came to.
struct Exchanged {
  int sendResult = 0;     // the request's transfer: 0 or a libusb error
  int sent = 0;           // request bytes sent
  int receiveResult = 0;  // the reply's transfer, when the request went out
  int received = 0;       // reply bytes received, also on a time-out or error
  int result() const { return sendResult < 0 ? sendResult : receiveResult; }
};
// Sends a request and receives its reply, which ends early on a short packet.
// The reply's transfer is submitted before the request goes out, so the host
// controller can poll for it in the request's own frames; the linker sees the
// same packets as from two transfers one after the other.
Exchanged exchangeTransfers(const unsigned char* request, int requestLength, unsigned char* reply,
                            int replyLength);

// A one-packet exchange: the command in `packet` goes out, the reply comes
// back into it (a short reply overwrites only the bytes it carried). False,
// with the library's error logged, when a transfer failed; a short reply is
// the caller's to judge.
bool exchangePacket(unsigned char* packet, int* received);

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
// The connection is closing: gives the reply transfer back to the library.
void releaseLinkTransfers();
