#include "link/usb_exchange.h"

#include <chrono>
#include <cstring>
#include <string>

#include "link/log.h"
#include "link/run_trace.h"
#include "link/usb_identity.h"
#include "link/usb_link.h"

namespace {
using Clock = std::chrono::steady_clock;

// Leftover replies are read with a short time-out, into a buffer that holds
// the largest request's reply, a bounded number of times: a linker that
// keeps talking cannot hold the program up.
constexpr unsigned int kDrainTimeoutMs = 50;
constexpr int kDrainTransfers = 8;
unsigned char g_drainBuf[MAX_REQUEST_PACKETS * PACKET_SIZE];

// The library ends the reply transfer itself after its time-out; these only
// bound the wait should it not, and the wait for a cancelled transfer.
constexpr auto kReplyWaitLimit = std::chrono::milliseconds(TRANSFER_TIMEOUT_MS + 1000);
constexpr auto kCancelWaitLimit = std::chrono::milliseconds(1000);

bool g_stale = false;
// The last failed exchange's reply timed out: it may still come, late.
bool g_replyLate = false;
bool g_gone = false;
bool g_goneReported = false;

// The reply transfer, made once per connection, and whether the library has
// given it back (set by its callback).
libusb_transfer* g_reply = nullptr;
int g_replyEnded = 1;

unsigned char g_replyPacket[PACKET_SIZE];

// A result that says the linker left the bus gives the link up.
int noteGone(int r) {
  if (r == LIBUSB_ERROR_NO_DEVICE) g_gone = true;
  return r;
}

// What a transfer moved goes into the run's trace, also when it failed
// partway: the trace shows what crossed the cable.
int transfer(unsigned char endpoint, unsigned char* bytes, int length, int* moved,
             unsigned int timeout) {
  *moved = 0;
  if (g_gone) return LIBUSB_ERROR_NO_DEVICE;
  const int r = libusb_bulk_transfer(devh, endpoint, bytes, length, moved, timeout);
  if (endpoint == ENDPOINT_BULK_OUT) {
    traceSent(bytes, *moved);
  } else {
    traceReceived(bytes, *moved, length, r);
  }
  return noteGone(r);
}

void noteFailure(const char* what, int r) {
  if (r < 0) traceNote(std::string(what) + " failed: " + libusb_error_name(r));
}

// After a time-out the first read waits a whole transfer time-out more, so
// that a reply the linker sends late is taken off here rather than read as
// the next request's.
void drain() {
  g_stale = false;
  unsigned int timeout = g_replyLate ? TRANSFER_TIMEOUT_MS : kDrainTimeoutMs;
  g_replyLate = false;
  for (int i = 0; i < kDrainTransfers; ++i) {
    int got = 0;
    transfer(ENDPOINT_BULK_IN, g_drainBuf, sizeof g_drainBuf, &got, timeout);
    if (got == 0) return;
    traceNote("the replies above were left over from a failed exchange: drained");
    timeout = kDrainTimeoutMs;
  }
}

void LIBUSB_CALL replyEnded(libusb_transfer* t) { *static_cast<int*>(t->user_data) = 1; }

int submitReply(unsigned char* dest, int length) {
  if (g_gone) return LIBUSB_ERROR_NO_DEVICE;
  if (!g_reply) g_reply = libusb_alloc_transfer(0);
  if (!g_reply) return LIBUSB_ERROR_NO_MEM;
  libusb_fill_bulk_transfer(g_reply, devh, ENDPOINT_BULK_IN, dest, length, replyEnded,
                            &g_replyEnded, TRANSFER_TIMEOUT_MS);
  g_replyEnded = 0;
  const int r = libusb_submit_transfer(g_reply);
  if (r < 0) g_replyEnded = 1;
  return noteGone(r);
}

// Runs the library's events until the reply transfer is given back or the
// limit passes; true when it was given back.
bool awaitReply(Clock::duration limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!g_replyEnded) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    timeval tv{};
    tv.tv_sec = static_cast<decltype(tv.tv_sec)>(left.count() / 1000000);
    tv.tv_usec = static_cast<decltype(tv.tv_usec)>(left.count() % 1000000);
    libusb_handle_events_timeout_completed(g_ctx, &tv, &g_replyEnded);
  }
  return true;
}

// A transfer the library does not give back even when cancelled may still be
// written into: the link is given up, so nothing reuses it or its buffer.
void cancelReply() {
  if (g_replyEnded) return;
  libusb_cancel_transfer(g_reply);
  if (!awaitReply(kCancelWaitLimit)) {
    g_gone = true;
    return;
  }
  traceReceived(g_reply->buffer, g_reply->actual_length, g_reply->length, LIBUSB_ERROR_IO);
}

// The codes the synchronous libusb_bulk_transfer gives for each ending.
int replyResult(const libusb_transfer& t) {
  switch (t.status) {
    case LIBUSB_TRANSFER_COMPLETED: return 0;
    case LIBUSB_TRANSFER_TIMED_OUT: return LIBUSB_ERROR_TIMEOUT;
    case LIBUSB_TRANSFER_STALL: return LIBUSB_ERROR_PIPE;
    case LIBUSB_TRANSFER_OVERFLOW: return LIBUSB_ERROR_OVERFLOW;
    case LIBUSB_TRANSFER_NO_DEVICE: return LIBUSB_ERROR_NO_DEVICE;
    default: return LIBUSB_ERROR_IO;
  }
}

int finishReply(int* received) {
  if (!awaitReply(kReplyWaitLimit)) {
    cancelReply();
    return LIBUSB_ERROR_TIMEOUT;
  }
  *received = g_reply->actual_length;
  const int r = replyResult(*g_reply);
  traceReceived(g_reply->buffer, *received, g_reply->length, r);
  return noteGone(r);
}
}  // namespace

int sendTransfer(const unsigned char* bytes, int length, int* sent) {
  if (g_stale) drain();
  int count = 0;
  const int r = transfer(ENDPOINT_BULK_OUT, const_cast<unsigned char*>(bytes), length, &count,
                         TRANSFER_TIMEOUT_MS);
  if (sent) *sent = count;
  noteFailure("request", r);
  return r;
}

Exchanged exchangeTransfers(const unsigned char* request, int requestLength, unsigned char* reply,
                            int replyLength) {
  if (g_stale) drain();
  Exchanged x;
  // Without its reply transfer the request would only leave a stale reply.
  x.sendResult = submitReply(reply, replyLength);
  if (x.sendResult == 0) {
    x.sendResult = transfer(ENDPOINT_BULK_OUT, const_cast<unsigned char*>(request), requestLength,
                            &x.sent, TRANSFER_TIMEOUT_MS);
    if (x.sendResult < 0) {
      cancelReply();
    } else {
      x.receiveResult = finishReply(&x.received);
    }
  }
  noteFailure("request", x.sendResult);
  noteFailure("reply", x.receiveResult);
  if (x.result() < 0 || x.received < replyLength) g_stale = true;
  if (x.receiveResult == LIBUSB_ERROR_TIMEOUT) g_replyLate = true;
  return x;
}

bool exchangePacket(unsigned char* packet, int* received) {
  const Exchanged x = exchangeTransfers(packet, PACKET_SIZE, g_replyPacket, PACKET_SIZE);
  std::memcpy(packet, g_replyPacket, x.received);
  *received = x.received;
  if (x.result() < 0) {
    reportTransferError(x.result());
    return false;
  }
  return true;
}

void markExchangeFailed() { g_stale = true; }

void reportTransferError(int code) {
  if (code == LIBUSB_ERROR_NO_DEVICE) {
    if (g_goneReported) return;
    g_goneReported = true;
    print_libusb_error(code);
    printWindow("%s", LINKER_GONE_LINE);
    return;
  }
  print_libusb_error(code);
}

void resetLinkState() {
  g_stale = false;
  g_replyLate = false;
  g_gone = false;
  g_goneReported = false;
}

void releaseLinkTransfers() {
  if (!g_replyEnded) return;  // still the library's: kept rather than freed under it
  libusb_free_transfer(g_reply);
  g_reply = nullptr;
}
