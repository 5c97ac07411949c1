/*
 * Gives the connection test and the GUI start-up test one shared table, so both are held to the
 * same outcomes. A row sets the firmware version and faults of the emulated linker, then states
 * whether opening must succeed and what must be logged. Both tests call prepareLinker before
 * plugIn, so the version and the faults are in place before the program opens the device.
 */
#pragma once
// The start-up outcomes through the real libusb: what the linker does and the
// exact log lines the opening steps give for it.
#include <string>
#include <vector>

#include "link/packets.h"
#include "sim/linker.h"

using Lines = std::vector<std::string>;

inline const std::string kChecking = "Checking for the linker and the cart..\n";
inline const std::string kMismatch = "Version mismatch!  Expected v0.13. Giving up..";
inline const std::string kMajor = "Major error.. better to restart";

struct StartCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  bool plugged;
  unsigned char major, minor;
  std::vector<sim::Fault> faults;
  bool ready;
  Lines log;
};

// The opcode ties the fault to the version request. For ShortReply, arg is the length that
// arrives: 63 gives "received 63 byted, expected 64".
inline sim::Fault versionFault(sim::FaultKind kind, int arg = 0) {
  sim::Fault f;
  f.kind = kind;
  f.opcode = OP_GETVERSION;
  f.arg = arg;
  return f;
}

inline const StartCase kStartCases[] = {
    {"NoLinker", false, 0, 13, {}, false, {"No USB Brindle device found!!", "Giving up.."}},
    {"Firmware0_12",
     true,
     0,
     12,
     {},
     false,
     {kChecking, "Linker with v0.12 Firmware found", kMismatch}},
    {"Firmware0_14",
     true,
     0,
     14,
     {},
     false,
     {kChecking, "Linker with v0.14 Firmware found", kMismatch}},
    {"Firmware1_13",
     true,
     1,
     13,
     {},
     false,
     {kChecking, "Linker with v1.13 Firmware found", kMismatch}},
    {"ShortVersionReply",
     true,
     0,
     13,
     {versionFault(sim::FaultKind::ShortReply, 63)},
     false,
     {kChecking, "check_firmware_version: received 63 byted, expected 64", kMajor}},
    // Real time-out: libusb discards the URB after its own 2000 ms.
    {"NoVersionReply",
     true,
     0,
     13,
     {versionFault(sim::FaultKind::Silence)},
     false,
     {kChecking, "", "Error: LIBUSB_ERROR_TIMEOUT", "Operation timed out.", kMajor}},
    {"Firmware0_13", true, 0, 13, {}, true, {kChecking, "Linker with v0.13 Firmware found"}},
};

inline void prepareLinker(sim::Linker& linker, const StartCase& c) {
  linker.setFirmware(c.major, c.minor);
  for (const sim::Fault& f : c.faults) linker.addFault(f);
}
