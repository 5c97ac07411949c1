#include "sim/linker_setup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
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
  if (!o.replayPath.empty()) {
    *status = kExitFailure;
    return buildReplay(o.replayPath, error);
  }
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
    *error = "cannot write trace file " + o.tracePath + ": " + *error;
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
          // Each line is flushed, so that whole lines reach the file even if
          // the launcher is killed.
          trace_.packet(toLinker, data, len);
          trace_.flush(nullptr);
        });
  }
  return true;
}

bool LinkerSetup::buildReplay(const std::string& path, std::string* error) {
  Trace trace;
  if (!readTrace(path, &trace, error)) {
    *error = "cannot replay " + *error;
    return false;
  }
  if (trace.cutOff) {
    say("replay: " + path + " was cut off after packet " + std::to_string(trace.packets.size()) +
        ": the recording stopped there");
  }
  replay_ = std::make_unique<TraceReplay>(std::move(trace),
                                          [this](const std::string& line) { say(line); });
  return true;
}

// Each line whole and at once: the replay reports from the virtual device's
// thread while the command writes its own lines.
void LinkerSetup::say(const std::string& line) const {
  std::fprintf(stderr, "%s: %s\n", program_.c_str(), line.c_str());
  std::fflush(stderr);
}

BulkDevice* LinkerSetup::pluggedIn() {
  if (replay_) return replay_.get();
  return noLinker_ ? nullptr : linker_.get();
}

int LinkerSetup::finish(int status, std::string* error) {
  if (replay_) {
    say(replay_->verdict());
    return replay_->followed() ? status : kExitReplayLeft;
  }
  if (dumpPath_.empty() || cart_->dumpToFile(dumpPath_, error)) return status;
  return status == 0 ? kExitFailure : status;
}

}  // namespace sim
