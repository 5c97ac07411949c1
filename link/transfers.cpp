/*
 * Carries out the linker's commands as blocking calls: build the command, exchange it over USB,
 * check the reply, and log what went wrong. The inner functions do this work and return plain
 * success or failure; the public ones wrap them in counted(), which keeps the failure count.
 * Nearly everything passes through the shared G_buf, so calls must not overlap. Bulk reads go
 * straight to the caller's memory, and bulk writes are gathered in g_request.
 */
#include "link/transfers.h"

#include <cstring>

#include "link/log.h"
#include "link/packets.h"
#include "link/usb_exchange.h"

// Holds the command on the way out and then the reply over it, so anything needed from a reply
// must be taken before the next call.
unsigned char G_buf[PACKET_SIZE];

namespace {
unsigned long g_failures = 0;

// A flash-write-64xN request as it goes out in one transfer: the command
// packet, then its data packets.
unsigned char g_request[(1 + MAX_REQUEST_PACKETS) * PACKET_SIZE];

// Passes its argument through. Each public call goes through here once, so it adds at most one
// failure however many messages it logged.
bool counted(bool ok) {
  if (!ok) {
    ++g_failures;
    markExchangeFailed();
  }
  return ok;
}

// What came back for one packet: a whole reply, a failed transfer, or less.
enum class Reply { Ok, UsbError, Short };

// Sends the command built in G_buf and receives one reply packet into it.
Reply exchange() {
  // The reply overwrites the command, so a caller that wants its arguments in a message must still
  // have them itself.
  int received = 0;
  if (!exchangePacket(G_buf, &received)) return Reply::UsbError;
  return received == PACKET_SIZE ? Reply::Ok : Reply::Short;
}

// The exchanges answered by a result reply: success only on 0x11.
bool resultExchange(const char* name, unsigned int offset) {
  Reply o = exchange();
  if (o == Reply::UsbError) return false;
  if (o == Reply::Short) {
    printWindow("%s: libusb_bulk_transfer fail (addr=0x%X)", name, offset);
    return false;
  }
  unsigned char result = 0;
  get_result_reply(G_buf, &result);
  // Any other opcode is a failure, OP_RESULT_FAIL and a stray reply alike, and the log shows which
  // it was.
  if (result != OP_RESULT_SUCCESS) {
    printWindow("%s: result = 0x%02X", name, result);
    return false;
  }
  return true;
}

// Sends the command in G_buf and its data packets as one transfer and
// receives the one reply packet into G_buf, which holds the last packet sent
// before that, as if they had gone one by one.
Exchanged flashRequestExchange(const unsigned char* data, unsigned char n) {
  // The command has to be saved before G_buf is overwritten below. With n = 2 it lies at 0, the
  // data at 64 and 128, the length is 192, and G_buf gets bytes 128 to 191. With n = 0 G_buf gets
  // the command back. g_request has room for MAX_REQUEST_PACKETS data packets, so n must not
  // exceed that.
  std::memcpy(g_request, G_buf, PACKET_SIZE);
  for (int i = 0; i < n; ++i) {
    build_flash_write64xN_data_packet(g_request + PACKET_SIZE * (i + 1), data + PACKET_SIZE * i);
  }
  const int length = PACKET_SIZE * (n + 1);
  std::memcpy(G_buf, g_request + length - PACKET_SIZE, PACKET_SIZE);
  return exchangeTransfers(g_request, length, G_buf, PACKET_SIZE);
}

// A failed or short transfer leaves *data alone; a reply of the wrong kind sets it to 0.
bool readByte(unsigned int offset, unsigned char chip, unsigned char* data) {
  build_read_command(G_buf, offset, chip);
  Reply o = exchange();
  if (o == Reply::UsbError) return false;
  if (o == Reply::Short) {
    printWindow("Timeout waiting for reply (addr=0x%X)", offset);
    return false;
  }
  unsigned int replyOffset = 0;
  if (!get_read_reply(G_buf, &replyOffset, data)) {
    printWindow("read_byte: get_read_reply failure");
    *data = 0;
    return false;
  }
  return true;
}

unsigned char* read64Bytes(unsigned int offset, unsigned char chip) {
  build_read64_command(G_buf, offset, chip);
  Reply o = exchange();
  if (o == Reply::UsbError) return nullptr;
  if (o == Reply::Short) {
    printWindow("libusb_bulk_transfer fail (addr=0x%X)", offset);
    return nullptr;
  }
  return G_buf;
}

bool read64xNBytes(unsigned char* dest, unsigned int offset, unsigned char chip, unsigned char n) {
  build_read64xN_command(G_buf, offset, chip, n);
  // All packets in one transfer, straight into the caller's memory; a short
  // or missing packet ends it early.
  const int expected = PACKET_SIZE * n;
  Exchanged x;
  // With no packets asked for there is nothing to wait for, so the command is sent without a
  // receive.
  if (n == 0) {
    x.sendResult = sendTransfer(G_buf, PACKET_SIZE);
  } else {
    x = exchangeTransfers(G_buf, PACKET_SIZE, dest, expected);
  }
  // A transfer error is reported before the length is looked at, so one failure does not give two
  // messages.
  if (x.result() < 0) {
    reportTransferError(x.result());
    return false;
  }
  if (x.received < expected) {
    printWindow("libusb_bulk_transfer fail (addr=0x%X)", offset);
    return false;
  }
  return true;
}

// A request that is too long is refused before anything is sent, and still counts as a failure.
bool flashWriteNBytes(unsigned int offset, const unsigned char* data, unsigned char chip,
                      unsigned char n, unsigned char turbo) {
  if (!build_flash_write_N_command(G_buf, offset, data, chip, n, turbo)) {
    printWindow("flash_write_N_bytes: %d bytes do not fit one request (at most %d)", n,
                FLASH_WRITE_N_MAX);
    return false;
  }
  return resultExchange("flash_write_N_bytes", offset);
}

bool flashWrite64xNBytes(unsigned int offset, const unsigned char* data, unsigned char chip,
                         unsigned char n, unsigned char turbo) {
  build_flash_write64xN_command(G_buf, offset, chip, n, turbo);
  const Exchanged x = flashRequestExchange(data, n);
  if (x.sendResult < 0) {
    reportTransferError(x.sendResult);
    return false;
  }
  // An n of 4 means 5 * 64 = 320 bytes sent. A shortfall does not end the call: the reply is still
  // received and checked.
  const bool allSent = x.sent == PACKET_SIZE * (n + 1);
  // With 200 bytes sent, three packets went out whole and r=8 is logged.
  if (!allSent) printWindow("r=%d", x.sent % PACKET_SIZE);  // what the first short packet carried
  if (x.receiveResult < 0) {
    reportTransferError(x.receiveResult);
    return false;
  }
  if (x.received != PACKET_SIZE) {
    printWindow("flash_write_64xN_bytes: libusb_bulk_transfer ENDPOINT_BULK_IN fail (addr=0x%X)",
                offset);
    return false;
  }
  unsigned char opcode = 0, processed = 0;
  get_flash_write64xN_reply(G_buf, &opcode, &processed);
  // Starting from allSent keeps a good reply from hiding a short send. Both checks below run, so a
  // wrong opcode and a wrong count are each logged.
  bool ok = allSent;
  if (opcode != OP_FLASH_WRITE64XN_REPLY) {
    printWindow("flash_write_64xN_bytes: result = 0x%02X", opcode);
    ok = false;
  }
  if (processed != n) {
    printWindow("flash_write_64xN_bytes: processed %d packets, but sent %d", processed, n);
    ok = false;
  }
  return ok;
}
}  // namespace

// The count is never reset here, so compare its values before and after a group of calls to see
// whether one failed.
unsigned long transferFailures() { return g_failures; }

bool write_byte(unsigned int offset, unsigned char data, unsigned char chip) {
  build_write_command(G_buf, offset, data, chip);
  return counted(resultExchange("write_byte", offset));
}

// Returns 0 on failure, which is also a valid byte; only transferFailures() tells them apart.
unsigned char read_byte(unsigned int offset, unsigned char chip) {
  unsigned char data = 0;
  counted(readByte(offset, chip, &data));
  return data;
}

// The result points to G_buf, or is null on failure. Copy the bytes before the next call, and do
// not free them.
unsigned char* read_64_bytes(unsigned int offset, unsigned char chip) {
  unsigned char* data = read64Bytes(offset, chip);
  counted(data != nullptr);
  return data;
}

// dest needs room for 64 * n bytes. After a failure it may hold the part that did arrive.
bool read_64xN_bytes(unsigned char* dest, unsigned int offset, unsigned char chip,
                     unsigned char n) {
  return counted(read64xNBytes(dest, offset, chip, n));
}

bool flash_write_32_bytes(unsigned int offset, const unsigned char* data, unsigned char chip,
                          unsigned char turbo) {
  build_flash_write_32_command(G_buf, offset, data, chip, turbo);
  return counted(resultExchange("flash_write_32_bytes", offset));
}

bool flash_write_N_bytes(unsigned int offset, const unsigned char* data, unsigned char chip,
                         unsigned char n, unsigned char turbo) {
  return counted(flashWriteNBytes(offset, data, chip, n, turbo));
}

// data must hold 64 * n bytes. True means that every packet went out and the linker reported the
// same number processed.
bool flash_write_64xN_bytes(unsigned int offset, const unsigned char* data, unsigned char chip,
                            unsigned char n, unsigned char turbo) {
  return counted(flashWrite64xNBytes(offset, data, chip, n, turbo));
}
