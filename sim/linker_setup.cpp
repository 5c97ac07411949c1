#include "sim/linker_setup.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace sim {
namespace {

// Past the program's 2000 ms transfer time-out, by enough that its next
// exchange has begun when the reply comes.
constexpr std::chrono::milliseconds kLateReplyDelay(2500);

PresetOptions presetOptions(const LauncherOptions& o) {
  PresetOptions preset;
  preset.romFile = o.romPath;
  preset.protect = o.protect;
  preset.unprotect = o.unprotect;
  preset.failPrograms = o.failPrograms;
  preset.failFrom = static_cast<unsigned int>(o.failFrom);
  return preset;
}

}  // namespace

bool LinkerSetup::build(const LauncherOptions& o, std::string* error, int* status) {
  noLinker_ = o.noLinker;
  plugAfterMs_ = o.plugAfterMs;
  dumpPath_ = o.dumpPath;
  cart_ = makePreset(o.cart, presetOptions(o), error);
  if (!cart_) {
    *status = kExitUsage;
    return false;
  }
  if (o.flakyReads.rate > 0.0) contacts_ = std::make_unique<FlakyContacts>(*cart_, o.flakyReads);
  linker_ = std::make_unique<Linker>(contacts_ ? static_cast<CartBus&>(*contacts_) : *cart_);
  linker_->setFirmware(o.firmwareMajor, o.firmwareMinor);
  if (o.unplugAfter >= 0) linker_->unplugAfter(o.unplugAfter);
  if (o.lateReply >= 1) linker_->lateReply(o.lateReply, kLateReplyDelay);
  if (!o.tracePath.empty() && !trace_.open(o.tracePath, error)) {
    *status = kExitFailure;
    return false;
  }
  if (!o.tracePath.empty() || o.packetDelayUs > 0) {
    const std::chrono::microseconds delay(o.packetDelayUs);
    // Each packet is due a delay after the one before (or after now, once
    // behind), so that a run takes its packets times the delay even where
    // the system sleeps in whole milliseconds and a shorter sleep is none.
    std::chrono::steady_clock::time_point due;
    linker_->setTrace(
        [this, delay, due](bool toLinker, const unsigned char* data, int len) mutable {
          due = std::max(due, std::chrono::steady_clock::now()) + delay;
          std::this_thread::sleep_until(due);
          trace_.write(toLinker, data, len);
        });
  }
  return true;
}

Linker* LinkerSetup::pluggedIn() { return noLinker_ ? nullptr : linker_.get(); }

int LinkerSetup::finish(int status, std::string* error) {
  if (dumpPath_.empty() || cart_->dumpToFile(dumpPath_, error)) return status;
  return status == 0 ? kExitFailure : status;
}

}  // namespace sim
