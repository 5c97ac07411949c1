#pragma once
// The binary descriptors sysfs shows for the virtual bus: device descriptor
// followed by the configuration with its interface and endpoint descriptors,
// little-endian, as the kernel's `descriptors` attribute holds them.
#include <vector>

#include "sim/linker.h"

namespace sim {

constexpr int kLinkerMaxPacket = 64;  // wMaxPacketSize of both bulk endpoints

// Full-speed vendor device: one configuration, interface 0, bulk OUT and IN.
std::vector<unsigned char> linkerDescriptors();
// The bus's root hub, so the linker has a parent and a port number.
std::vector<unsigned char> rootHubDescriptors();

}  // namespace sim
