/*
 * Charges each bulk transfer to the modelled bus by moving now_ to the end of the last frame it
 * needs; startFrames sets the frame count, the end and the fill that the next continued transfer
 * builds on.
 */
#include "sim/model_clock.h"

#include <algorithm>

namespace sim {
namespace {

long long frameStartAtOrBefore(long long micros) {
  return micros / ModelClock::kFrameMicros * ModelClock::kFrameMicros;
}

long long frameStartAtOrAfter(long long micros) {
  return frameStartAtOrBefore(micros + ModelClock::kFrameMicros - 1);
}

}  // namespace

void ModelClock::transfer(long packets, bool continues) {
  if (!continues) {
    startFrames(frameStartAtOrAfter(now_), packets);
    return;
  }
  // Nothing has waited since the latest frame: its room is taken first.
  if (now_ == frameEnd_ && frames_ > 0) {
    const long taken = std::min(kPacketsPerFrame - lastFrameFill_, packets);
    lastFrameFill_ += taken;
    if (taken == packets) return;
    startFrames(frameEnd_, packets - taken);
    return;
  }
  startFrames(frameStartAtOrBefore(now_), packets);
}

void ModelClock::startFrames(long long start, long packets) {
  // 40 packets at 19 a frame take 3 frames and leave 2 in the last; none still take one frame,
  // with a fill of 0.
  const long frames = std::max(1L, (packets + kPacketsPerFrame - 1) / kPacketsPerFrame);
  frames_ += frames;
  frameEnd_ = start + frames * kFrameMicros;
  lastFrameFill_ = packets - (frames - 1) * kPacketsPerFrame;
  now_ = frameEnd_;
}

void ModelClock::waitUntil(long long micros) { now_ = std::max(now_, micros); }

}  // namespace sim
