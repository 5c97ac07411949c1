#pragma once
// How fast a phase that moves bytes goes, in the one form the progress bar of
// the terminal, the title of the GUI's progress window and the operations'
// closing lines all show.
#include <string>

#include "link/packets.h"
#include "link/usb_identity.h"

// The most a full-speed port carries of the data, in bytes a second
// (1.2 MB/s): a run at this rate keeps every frame full.
constexpr double FULL_SPEED_BYTES_PER_SECOND =
    static_cast<double>(PACKET_SIZE) * FULL_SPEED_PACKETS_PER_FRAME * 1e6 / FULL_SPEED_FRAME_MICROS;

// "512.0 KiB/s" below a MiB a second, "1.1 MiB/s" from there on.
std::string rateText(double bytesPerSecond);
// Whole seconds: "0:03", "12:05", "1:02:05".
std::string durationText(double seconds);

// A phase that is `fraction` (0 to 1) through `totalBytes` after
// `elapsedSeconds` (a fraction outside 0 to 1 counts as the nearer end).
// Measured as soon as both the fraction and the time are above zero.
struct Pace {
  bool measured = false;
  double bytesPerSecond = 0.0;
  double secondsLeft = 0.0;
};
Pace paceOf(double fraction, double elapsedSeconds, unsigned long totalBytes);

// "<what>: N bytes in 0:02 (256.0 KiB/s).", the line a phase that moved
// bytes ends with; `what` names the phase ("Backup", "Read-back").
void logTransferRate(const char* what, unsigned long bytes, double seconds);
