#pragma once
// The emulated linker firmware: takes the host's 64-byte packets, carries the
// commands out on a cartridge bus and queues the replies the host reads.
//
// Replies the host does not read stay queued, as in the firmware's IN FIFO:
// a new command does not drain them (only a USB reset does).
//
// Transfers carry any number of 64-byte packets, as bulk endpoints do: an OUT
// transfer is taken packet by packet, an IN transfer is filled from the queue
// until it is full or a short packet ends it.
#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include "link/packets.h"
#include "link/usb_identity.h"
#include "sim/bulk_device.h"
#include "sim/cart_bus.h"
#include "sim/flash_programmer.h"
#include "sim/model_clock.h"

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

class Linker : public BulkDevice {
 public:
  explicit Linker(CartBus& bus);

  void setFirmware(unsigned char major, unsigned char minor);
  void addFault(const Fault& fault);
  void clearFaults();
  // After `packets` more packets (either direction; an IN transfer that finds
  // nothing counts as one) the linker is gone, in the middle of a transfer if
  // need be: the packets before it were taken or delivered.
  void unplugAfter(long packets);
  // The cable is pulled: the cartridge loses power with whatever its chips
  // were doing (see FlashChip::powerLoss).
  void unplugNow();
  bool unplugged() const override;
  // The replies to the `command`-th command packet (counted from 1 since the
  // linker started, the data packets of a flash write not among them) are
  // held back for `delay` of real time after the command came, as a firmware
  // that answers late; the replies queued after them wait behind them.
  void lateReply(long command, std::chrono::milliseconds delay);
  void setTrace(TraceFn trace);

  bool hostOut(const unsigned char* data, int len) override;
  // Waiting: the queue ran dry first.
  In hostIn(unsigned char* data, int capacity, int* len) override;
  // Queued replies and a half-received request are dropped.
  void usbReset() override;

  CartBus& bus() { return bus_; }
  // The modelled time (see ModelClock): the bus's own clock, shared with the
  // chips behind it, or the linker's when the bus keeps none. Whoever carries
  // the transfers in model time (the libusb stand-in) adds their frames.
  ModelClock& clock() override { return *clock_; }
  long packets() const { return packets_; }  // as counted by unplugAfter
  long commands(int opcode) const;           // commands seen with that opcode
  int lastLedValue() const { return lastLed_; }
  // Replies the host can read now (a late one counts once its time has come).
  int pendingReplies() const override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Packet {
    unsigned char bytes[PACKET_SIZE];
    int len;
    Clock::time_point due;  // not readable before this
  };
  struct Strike {
    bool active = false;
    int opcode = 0;  // of the command it hit
    Fault fault;
  };

  bool countPacket();
  void afterPacket();
  void takePacket(const unsigned char* data, int len);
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
  void holdIfLate(std::size_t firstReply);
  bool replyDue() const;

  CartBus& bus_;
  ModelClock ownClock_;
  ModelClock* clock_;
  unsigned char major_ = 0, minor_ = 13;
  std::vector<Fault> faults_;
  std::vector<int> faultSeen_;
  std::vector<int> faultHits_;
  long unplugAt_ = -1;
  long packets_ = 0;
  bool gone_ = false;
  TraceFn trace_;
  std::deque<Packet> replies_;
  long opcodeCounts_[256] = {};
  long commandCount_ = 0;
  long lateCommand_ = -1;
  std::chrono::milliseconds lateDelay_{0};
  Clock::time_point commandTime_;  // when the command being answered came
  int lastLed_ = -1;
  // The fault drawn for the command being answered.
  Strike current_;
  // A flash-write-64xN in progress: its programmer and the data still expected.
  bool collecting_ = false;
  FlashProgrammer programmer_;
  int expected_ = 0, received_ = 0, completed_ = 0;
};

}  // namespace sim
