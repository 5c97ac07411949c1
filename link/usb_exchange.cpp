#include "link/usb_exchange.h"

#include "link/connection.h"
#include "link/log.h"

namespace {
// Leftover replies are read with a short time-out, into a buffer that holds
// the largest request's reply, a bounded number of times: a linker that
// keeps talking cannot hold the program up.
constexpr unsigned int kDrainTimeoutMs = 50;
constexpr int kDrainTransfers = 8;
unsigned char g_drainBuf[MAX_REQUEST_PACKETS * PACKET_SIZE];

bool g_stale = false;
bool g_gone = false;
bool g_goneReported = false;

int transfer(unsigned char endpoint, unsigned char* bytes, int length, int* moved,
             unsigned int timeout) {
  *moved = 0;
  if (g_gone) return LIBUSB_ERROR_NO_DEVICE;
  const int r = libusb_bulk_transfer(devh, endpoint, bytes, length, moved, timeout);
  if (r == LIBUSB_ERROR_NO_DEVICE) g_gone = true;
  return r;
}

void drain() {
  g_stale = false;
  for (int i = 0; i < kDrainTransfers; ++i) {
    int got = 0;
    transfer(ENDPOINT_BULK_IN, g_drainBuf, sizeof g_drainBuf, &got, kDrainTimeoutMs);
    if (got == 0) return;
  }
}
}  // namespace

int sendTransfer(const unsigned char* bytes, int length, int* sent) {
  if (g_stale) drain();
  int count = 0;
  const int r = transfer(ENDPOINT_BULK_OUT, const_cast<unsigned char*>(bytes), length, &count,
                         TRANSFER_TIMEOUT_MS);
  if (sent) *sent = count;
  return r;
}

int receiveTransfer(unsigned char* dest, int length, int* received) {
  const int r = transfer(ENDPOINT_BULK_IN, dest, length, received, TRANSFER_TIMEOUT_MS);
  if (r < 0 || *received < length) g_stale = true;
  return r;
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
  g_gone = false;
  g_goneReported = false;
}
