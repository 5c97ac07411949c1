#pragma once
// The emulated linker firmware: takes the host's 64-byte packets, carries the
// commands out on a cartridge bus and queues the replies the host reads.
//
// Replies the host does not read stay queued, as in the firmware's IN FIFO:
// a new command does not drain them (only a USB reset does).
#include <deque>
#include <functional>
#include <vector>

#include "link/usb_identity.h"
#include "sim/cart_bus.h"
#include "sim/flash_programmer.h"

namespace sim {

// The linker's USB identity and endpoints, shared with the program.
constexpr unsigned short kLinkerVendorId = LINKER_VID;
constexpr unsigned short kLinkerProductId = LINKER_PID;
constexpr int kLinkerConfiguration = LINKER_CONFIGURATION;
constexpr int kLinkerInterface = LINKER_INTERFACE;
constexpr unsigned char kLinkerEndpointOut = ENDPOINT_BULK_OUT;
constexpr unsigned char kLinkerEndpointIn = ENDPOINT_BULK_IN;

enum class FaultKind {
  Silence,      // no reply at all: the host's read times out
  ShortReply,   // the reply (or data packet `packet`) carries only `arg` bytes
  WrongOpcode,  // byte 0 of the reply (or of data packet `packet`) replaced by `arg`
  FailResult,   // one result reply 0x10 instead of the real answer
  WrongCount,   // flash-write-64xN reply with processed count `arg`
};

// Faults change only what comes back: the command's work on the bus is done
// as usual, so a test sees what the host makes of a lying or broken link.
struct Fault {
  FaultKind kind = FaultKind::Silence;
  int opcode = -1;  // command opcode it applies to; -1: every command
  int skip = 0;     // matching commands let through before it strikes
  int times = -1;   // matching commands it strikes; -1: all later ones
  int arg = 0;
  int packet = 0;  // which reply packet of a read-64xN it hits (0 = first)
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
  // A USB port reset: queued replies and a half-received request are dropped.
  void usbReset();

  CartBus& bus() { return bus_; }
  long transfers() const { return transfers_; }
  long commands(int opcode) const;  // commands seen with that opcode
  int lastLedValue() const { return lastLed_; }
  int pendingReplies() const { return static_cast<int>(replies_.size()); }

 private:
  static constexpr int kPacket = 64;
  struct Packet {
    unsigned char bytes[kPacket];
    int len;
  };
  struct Strike {
    bool active = false;
    int opcode = 0;  // of the command it hit
    Fault fault;
  };

  bool countTransfer();
  void afterTransfer();
  void command(const unsigned char* packet);
  void dispatch(const unsigned char* packet);
  void readByte(const unsigned char* packet);
  void writeByte(const unsigned char* packet);
  void read64xN(const unsigned char* packet);
  void flashWrite32(const unsigned char* packet);
  void flashWriteN(const unsigned char* packet);
  void flashWrite64xN(const unsigned char* packet);
  void flashData(const unsigned char* packet);
  void finishFlashWrite64xN();
  void blinkLed(const unsigned char* packet);
  void replyResult(bool ok);
  Packet& queueReply();
  Strike strike(int opcode);
  void applyFault(std::size_t firstReply);

  CartBus& bus_;
  unsigned char major_ = 0, minor_ = 13;
  std::vector<Fault> faults_;
  std::vector<int> faultSeen_;
  std::vector<int> faultHits_;
  long unplugAt_ = -1;
  long transfers_ = 0;
  bool gone_ = false;
  TraceFn trace_;
  std::deque<Packet> replies_;
  long opcodeCounts_[256] = {};
  int lastLed_ = -1;
  // The fault drawn for the command being answered.
  Strike current_;
  // A flash-write-64xN in progress: its programmer and the data still expected.
  bool collecting_ = false;
  FlashProgrammer programmer_;
  int expected_ = 0, received_ = 0, completed_ = 0;
};

}  // namespace sim
