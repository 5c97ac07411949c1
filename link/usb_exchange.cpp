#include "link/usb_exchange.h"

#include "link/connection.h"
#include "link/packets.h"

int sendPacket(const unsigned char* packet, int* sent) {
  int count = 0;
  int r = libusb_bulk_transfer(devh, ENDPOINT_BULK_OUT, const_cast<unsigned char*>(packet),
                               PACKET_SIZE, &count, TRANSFER_TIMEOUT_MS);
  if (sent) *sent = count;
  return r;
}

int receivePacket(unsigned char* packet, int* received) {
  *received = 0;
  return libusb_bulk_transfer(devh, ENDPOINT_BULK_IN, packet, PACKET_SIZE, received,
                              TRANSFER_TIMEOUT_MS);
}
