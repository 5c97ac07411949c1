/*
 * Builds the raw USB descriptor bytes of the emulated linker and of the root hub it hangs on. Each
 * helper appends one descriptor to the same vector, so the order of the calls is the order in the
 * result: device, configuration, interface, endpoints. The callers add up the configuration's
 * total length by hand.
 */
#include "sim/virtual_usb_descriptors.h"

namespace sim {
namespace {

// USB puts the low byte of a 16-bit field first: 0x0110 goes out as 10 01.
constexpr unsigned char lo(unsigned v) { return v & 0xFF; }
constexpr unsigned char hi(unsigned v) { return (v >> 8) & 0xFF; }

constexpr unsigned short USB_1_1 = 0x0110;
constexpr unsigned char DT_DEVICE = 1, DT_CONFIG = 2, DT_INTERFACE = 4, DT_ENDPOINT = 5;
constexpr unsigned char BULK = 2, INTERRUPT = 3;
constexpr unsigned char BUS_POWERED = 0x80, SELF_POWERED = 0x40;

void device(std::vector<unsigned char>& d, unsigned char devClass, unsigned char maxPacket0,
            unsigned short vid, unsigned short pid) {
  // No string descriptors: their control requests are stalled.
  d.insert(d.end(), {18, DT_DEVICE, lo(USB_1_1), hi(USB_1_1), devClass, 0, 0, maxPacket0, lo(vid),
                     hi(vid), lo(pid), hi(pid), 0x00, 0x01, 0, 0, 0, 1});
}

// The power figure counts units of 2 mA, so the linker's 50 declares 100 mA.
void config(std::vector<unsigned char>& d, unsigned short totalLength, unsigned char attributes,
            unsigned char maxPower2mA) {
  d.insert(d.end(), {9, DT_CONFIG, lo(totalLength), hi(totalLength), 1, kLinkerConfiguration, 0,
                     attributes, maxPower2mA});
}

void interface(std::vector<unsigned char>& d, unsigned char endpoints, unsigned char ifClass) {
  d.insert(d.end(), {9, DT_INTERFACE, kLinkerInterface, 0, endpoints, ifClass, 0, 0, 0});
}

void endpoint(std::vector<unsigned char>& d, unsigned char address, unsigned char type,
              unsigned short maxPacket, unsigned char interval) {
  d.insert(d.end(), {7, DT_ENDPOINT, address, type, lo(maxPacket), hi(maxPacket), interval});
}

}  // namespace

std::vector<unsigned char> linkerDescriptors() {
  std::vector<unsigned char> d;
  device(d, 0x00, 8, kLinkerVendorId, kLinkerProductId);
  // Configuration, interface and two endpoints make 32 bytes; adding a descriptor below means
  // adding its size here.
  config(d, 9 + 9 + 7 + 7, BUS_POWERED, 50);
  interface(d, 2, 0xFF);
  endpoint(d, kLinkerEndpointOut, BULK, kLinkerMaxPacket, 0);
  endpoint(d, kLinkerEndpointIn, BULK, kLinkerMaxPacket, 0);
  return d;
}

std::vector<unsigned char> rootHubDescriptors() {
  constexpr unsigned char HUB_CLASS = 9;
  std::vector<unsigned char> d;
  device(d, HUB_CLASS, 64, 0x1D6B, 0x0001);
  // USB wants bit 7 set even in a self-powered device, hence both flags.
  config(d, 9 + 9 + 7, BUS_POWERED | SELF_POWERED, 0);
  interface(d, 1, HUB_CLASS);
  // Bit 7 of the address marks an IN endpoint: 0x81 is endpoint 1, IN.
  endpoint(d, 0x81, INTERRUPT, 2, 255);
  return d;
}

}  // namespace sim
