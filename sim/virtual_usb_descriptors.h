#pragma once
// The binary descriptors sysfs shows for the virtual bus: device descriptor
// followed by the configuration with its interface and endpoint descriptors,
// little-endian, as the kernel's `descriptors` attribute holds them.
#include <vector>

#include "link/packets.h"
#include "sim/linker.h"

namespace sim {

// wMaxPacketSize of both bulk endpoints: each packet of the protocol is one
// USB packet, so a short one ends a transfer.
constexpr int kLinkerMaxPacket = PACKET_SIZE;

// Full-speed vendor device: one configuration, interface 0, bulk OUT and IN.
std::vector<unsigned char> linkerDescriptors();
// The bus's root hub, so the linker has a parent and a port number.
std::vector<unsigned char> rootHubDescriptors();

}  // namespace sim
