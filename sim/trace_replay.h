#pragma once
// A recorded trace standing in for the linker: each packet the program sends
// must be the trace's next packet, and the trace's replies come back as the
// linker sent them, a reply run filling the program's IN transfers packet by
// packet (a short packet ends a transfer). Where the trace has no reply for
// the program to read, it waits and times out as it did when the trace was
// made. At the first packet that differs from the trace (or goes past its
// end) the replay reports it and stops answering: from then on the program
// sees a linker that is silent.
#include <functional>
#include <string>

#include "sim/bulk_device.h"
#include "sim/trace_file.h"

namespace sim {

class TraceReplay : public BulkDevice {
 public:
  // `say` gets the report, one line per call, when it is made.
  TraceReplay(Trace trace, std::function<void(const std::string&)> say);

  bool hostOut(const unsigned char* data, int len) override;
  In hostIn(unsigned char* data, int capacity, int* len) override;
  int pendingReplies() const override;
  // The trace goes on where it was: replies not read when it was made were
  // dropped then too.
  void usbReset() override {}
  bool unplugged() const override { return false; }
  ModelClock& clock() override { return clock_; }

  // The program sent and read every packet of the trace and nothing else.
  bool followed() const { return !diverged_ && next_ == trace_.packets.size(); }
  // One line on how the replay ended (see followed()).
  std::string verdict() const;

 private:
  const TracePacket* upcoming() const;
  void takePacket(const unsigned char* data, int len);
  // Reports the first difference; `sent`: what the program sent instead of
  // `recorded` (either may be null).
  void diverge(const std::string& what, const TracePacket* recorded, const TracePacket* sent);

  Trace trace_;
  std::function<void(const std::string&)> say_;
  std::size_t next_ = 0;  // index of the packet the trace expects next
  bool diverged_ = false;
  ModelClock clock_;
};

}  // namespace sim
