#pragma once
// The emulated linker firmware: takes the host's 64-byte packets, carries the
// commands out on a cartridge bus and queues the replies the host reads.
#include <deque>
#include <functional>
#include <vector>

#include "sim/cart_bus.h"

namespace sim {

enum class FaultKind {
  Silence,      // no reply at all: the host's read times out
  ShortReply,   // the reply (or each data packet) carries only `arg` bytes
  WrongOpcode,  // byte 0 of the reply replaced by `arg`
  FailResult,   // result reply 0x10 instead of the real answer
  WrongCount,   // flash-write-64xN reply with processed count `arg`
};

struct Fault {
  FaultKind kind = FaultKind::Silence;
  int opcode = -1;  // command opcode it applies to; -1: every command
  int skip = 0;     // matching commands let through before it strikes
  int times = -1;   // matching commands it strikes; -1: all later ones
  int arg = 0;
};

using TraceFn = std::function<void(bool toLinker, const unsigned char* data, int len)>;

class Linker {
 public:
  explicit Linker(CartBus& bus);

  void setFirmware(unsigned char major, unsigned char minor);
  void addFault(const Fault& fault);
  void clearFaults();
  // After `transfers` more USB transfers (either direction) the linker is gone.
  void unplugAfter(long transfers);
  void unplugNow();
  bool unplugged() const;
  void setTrace(TraceFn trace);

  // One host OUT transfer. False when the linker is unplugged.
  bool hostOut(const unsigned char* data, int len);
  // The next IN packet for the host. False when nothing is pending (the host
  // times out) or when the linker is unplugged (check unplugged()).
  bool hostIn(unsigned char* data, int* len);

  CartBus& bus() { return bus_; }
  long transfers() const { return transfers_; }
  long commands(int opcode) const;  // commands seen with that opcode
  int lastLedValue() const { return lastLed_; }

 private:
  struct Pending {
    std::vector<unsigned char> bytes;
  };
  // Implementation detail state; see linker.cpp.
  void command(const unsigned char* packet);
  void flashData(const unsigned char* packet);
  bool countTransfer();
  const Fault* strike(int opcode);

  CartBus& bus_;
  unsigned char major_ = 0, minor_ = 13;
  std::vector<Fault> faults_;
  std::vector<int> faultHits_;
  std::vector<int> faultSeen_;
  long unplugAt_ = -1;
  long transfers_ = 0;
  bool gone_ = false;
  TraceFn trace_;
  std::deque<Pending> replies_;
  long opcodeCounts_[256] = {};
  int lastLed_ = -1;
  // A flash-write-64xN in progress: its header and the data still expected.
  bool collecting_ = false;
  unsigned char chip_ = 0, turbo_ = 0;
  unsigned int offset_ = 0;
  int expected_ = 0, received_ = 0;
  std::vector<unsigned char> data_;
  const Fault* pendingFault_ = nullptr;
};

}  // namespace sim
