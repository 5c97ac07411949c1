#pragma once
// The binary descriptors sysfs shows for the virtual bus: device descriptor
// followed by the configuration with its interface and endpoint descriptors,
// little-endian, as the kernel's `descriptors` attribute holds them.
#include <vector>

namespace sim {

constexpr unsigned short VUSB_LINKER_VID = 0x20A0;
constexpr unsigned short VUSB_LINKER_PID = 0x4178;
constexpr unsigned char VUSB_CONFIGURATION = 1;
constexpr unsigned char VUSB_INTERFACE = 0;
constexpr unsigned char VUSB_EP_OUT = 0x02;
constexpr unsigned char VUSB_EP_IN = 0x81;
constexpr int VUSB_MAX_PACKET = 64;

// Full-speed vendor device: one configuration, interface 0, bulk OUT and IN.
std::vector<unsigned char> linkerDescriptors();
// The bus's root hub, so the linker has a parent and a port number.
std::vector<unsigned char> rootHubDescriptors();

}  // namespace sim
