#pragma once
// The time real hardware would take for what the emulator does, kept beside
// it without slowing it down: the emulator answers at once, as before, and
// this clock adds up what the USB bus and the flash chips would have spent.
// Benchmarks read it; nothing in the emulator waits on it.
//
// The bus, USB full speed: time goes in 1 ms frames, each carrying at most
// 19 bulk packets of 64 bytes. A synchronous transfer starts in a new frame
// (the first one that begins at or after now) and ends with its last frame.
// An IN transfer submitted before the OUT transfer just ahead of it goes on
// in the frame the clock is in: the host controller keeps polling for it, so
// its reply travels in the room left in the OUT's last frame when the reply
// was ready by then, or else in the frame during which the reply became
// ready. A transfer that moves nothing (a zero-length packet, an IN that
// found no reply) still takes its frame.
//
// The chips: each embedded program or erase keeps its chip busy until a
// time (see FlashChip), and when the program sees the chip done the clock
// moves on to at least that time. Chips busy at the same time overlap: two
// chips erased together cost one erase's time. The bus cycles the linker makes
// on the cartridge take no time of their own (the datasheet's busy times
// leave the command cycles out, and the linker's cycles are far shorter).
#include "link/usb_identity.h"

namespace sim {

class ModelClock {
 public:
  static constexpr long long kFrameMicros = FULL_SPEED_FRAME_MICROS;
  static constexpr long kPacketsPerFrame = FULL_SPEED_PACKETS_PER_FRAME;

  // One bulk transfer of `packets` packets; `continues`: an IN transfer
  // submitted before the OUT transfer just ahead of it.
  void transfer(long packets, bool continues);
  // What the program has just seen done is done by `micros`.
  void waitUntil(long long micros);

  long long micros() const { return now_; }
  double seconds() const { return static_cast<double>(now_) * 1e-6; }
  long frames() const { return frames_; }  // frames the bus used

 private:
  void startFrames(long long start, long packets);

  long long now_ = 0;
  long long frameEnd_ = 0;  // end of the latest frame the bus used
  long lastFrameFill_ = 0;  // packets in that frame
  long frames_ = 0;
};

}  // namespace sim
