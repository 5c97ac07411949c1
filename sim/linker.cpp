/*
 * Emulates the linker at the level of USB packets. hostOut cuts a transfer into packets, and each
 * one is either a command, run at once on the cartridge bus, or data for a flash write in
 * progress; collecting_ tells which. Replies queue up in replies_ until hostIn hands them out.
 * Packets in both directions share one count, which decides when the cable is pulled. A fault is
 * picked when its command arrives and applied once that command's replies are queued.
 */
#include "sim/linker.h"

#include <algorithm>
#include <cstring>

#include "link/chip_address.h"
#include "link/packets.h"

namespace sim {
namespace {

// Most significant byte first: 0x01, 0x23, 0x45 give 0x012345.
unsigned int offsetOf(unsigned char a2, unsigned char a1, unsigned char a0) {
  return (static_cast<unsigned int>(a2) << 16) | (static_cast<unsigned int>(a1) << 8) | a0;
}
}  // namespace

Linker::Linker(CartBus& bus)
    : bus_(bus), clock_(bus.clock() ? bus.clock() : &ownClock_), programmer_(bus) {}

void Linker::setFirmware(unsigned char major, unsigned char minor) {
  major_ = major;
  minor_ = minor;
}

// The three vectors run in parallel, index by index, and strike relies on that; they have to grow
// and be cleared together.
void Linker::addFault(const Fault& fault) {
  faults_.push_back(fault);
  faultSeen_.push_back(0);
  faultHits_.push_back(0);
}

void Linker::clearFaults() {
  faults_.clear();
  faultSeen_.clear();
  faultHits_.clear();
}

// Counts from now: after 10 packets, unplugAfter(5) pulls the cable once the 15th is through. Zero
// or less pulls it at once.
void Linker::unplugAfter(long packets) {
  if (packets <= 0) {
    unplugNow();
    return;
  }
  unplugAt_ = packets_ + packets;
}

// Queued replies and a half-received flash write are lost. The early return keeps the bus from
// losing power twice.
void Linker::unplugNow() {
  if (gone_) return;
  gone_ = true;
  replies_.clear();
  collecting_ = false;
  bus_.powerLoss();
}

bool Linker::unplugged() const { return gone_; }

void Linker::lateReply(long command, std::chrono::milliseconds delay) {
  lateCommand_ = command;
  lateDelay_ = delay;
}

// Gives 0 while the front reply is held back, however many wait behind it.
int Linker::pendingReplies() const {
  if (!replyDue()) return 0;
  return static_cast<int>(replies_.size());
}

// Replies leave in order: a late one holds back those behind it.
bool Linker::replyDue() const { return replies_.empty() || replies_.front().due <= Clock::now(); }

void Linker::setTrace(TraceFn trace) { trace_ = std::move(trace); }

long Linker::commands(int opcode) const { return opcodeCounts_[opcode & 0xFF]; }

bool Linker::countPacket() {
  if (gone_) return false;
  ++packets_;
  return true;
}

// Kept apart from countPacket so that the packet that reaches the limit is still delivered before
// the cable goes.
void Linker::afterPacket() {
  if (unplugAt_ >= 0 && packets_ >= unplugAt_) unplugNow();
}

bool Linker::hostOut(const unsigned char* data, int len) {
  int offset = 0;
  // Runs at least once, so an empty transfer still counts and is traced as one packet of length 0.
  do {
    if (!countPacket()) return false;
    const int size = std::min(len - offset, PACKET_SIZE);
    takePacket(data + offset, size);
    offset += size;
    afterPacket();
  } while (offset < len);
  return true;  // every packet got there, even if the cable goes right after
}

void Linker::takePacket(const unsigned char* data, int len) {
  if (trace_) trace_(true, data, len);
  // An empty packet is no command, and does not count towards a flash write's data packets either.
  if (len <= 0) return;
  // A short packet reads as if the missing bytes were erased (0xFF): for a
  // data packet that means "leave the flash alone".
  unsigned char packet[PACKET_SIZE];
  std::memset(packet, 0xFF, sizeof packet);
  std::memcpy(packet, data, len);
  if (collecting_) {
    flashData(packet);
  } else {
    command(packet);
  }
}

// Joins queued packets into one transfer until a short packet or a full buffer ends it. Waiting
// can come with *len above 0, when full packets were delivered but more are needed; the next call
// starts again from 0, so the caller has to keep those bytes.
Linker::In Linker::hostIn(unsigned char* data, int capacity, int* len) {
  *len = 0;
  if (gone_) return In::Gone;
  if (replies_.empty() || !replyDue()) {  // the host polls in vain: time passes all the same
    countPacket();
    afterPacket();
    return In::Waiting;
  }
  while (!replies_.empty() && replyDue()) {
    const Packet& reply = replies_.front();
    // The packet stays queued. With room for 100 bytes and two 64-byte replies, the first is
    // copied, the second overflows and *len is 64.
    if (reply.len > capacity - *len) return In::Overflow;
    if (!countPacket()) return In::Gone;
    // Copied because `reply` refers to an element that pop_front destroys.
    const int size = reply.len;
    if (size > 0) std::memcpy(data + *len, reply.bytes, size);
    replies_.pop_front();  // before the trace, which may pull the cable
    if (trace_) trace_(false, data + *len, size);
    *len += size;
    const bool shortPacket = size < PACKET_SIZE;
    afterPacket();
    // Tested before gone_, so a transfer completed by the very packet that pulled the cable still
    // counts as done.
    if (shortPacket || *len == capacity) return In::Done;
    if (gone_) return In::Gone;
  }
  return In::Waiting;
}

// Gives up a flash write in progress, ending the programmer's request so that unlock bypass is
// left. Faults and packet counts carry on.
void Linker::usbReset() {
  replies_.clear();
  if (collecting_) programmer_.finish();
  collecting_ = false;
}

void Linker::command(const unsigned char* packet) {
  ++opcodeCounts_[packet[0]];
  ++commandCount_;
  commandTime_ = Clock::now();
  // Picked before dispatch, because a flash-write-64xN with N = 0 finishes inside it and already
  // needs the fault.
  current_ = strike(packet[0]);
  // Marks where this command's replies begin, so that faults and delays leave older, unread
  // replies alone.
  std::size_t before = replies_.size();
  dispatch(packet);
  // A flash-write-64xN answers only after its data packets.
  if (!collecting_) {
    // After a write with N = 0 both calls repeat harmlessly: the fault is no longer active and the
    // due times come out the same.
    applyFault(before);
    holdIfLate(before);
  }
}

void Linker::dispatch(const unsigned char* packet) {
  switch (packet[0]) {
    case OP_GETVERSION: build_getversion_reply(queueReply().bytes, major_, minor_); break;
    case OP_READ: readByte(packet); break;
    case OP_WRITE: writeByte(packet); break;
    case OP_READ64XN: read64xN(packet); break;
    case OP_FLASH_WRITE_32: flashWrite32(packet); break;
    case OP_FLASH_WRITE_N: flashWriteN(packet); break;
    case OP_FLASH_WRITE64XN: flashWrite64xN(packet); break;
    case OP_BLINK_LED: blinkLed(packet); break;
    default: replyResult(false); break;
  }
}

void Linker::readByte(const unsigned char* packet) {
  unsigned char a2, a1, a0, chip;
  get_read_message(packet, &a2, &a1, &a0, &chip);
  unsigned char data = bus_.read(chip, chipOffsetOf(offsetOf(a2, a1, a0)));
  build_read_reply(queueReply().bytes, a2, a1, a0, data, 0);
}

void Linker::writeByte(const unsigned char* packet) {
  unsigned char a2, a1, a0, data, chip;
  get_write_message(packet, &a2, &a1, &a0, &data, &chip);
  bus_.write(chip, chipOffsetOf(offsetOf(a2, a1, a0)), data);
  replyResult(true);
}

// Queues `n` packets of bare data with no header or result; the offset runs on from one to the
// next. With n = 0 there is no reply at all.
void Linker::read64xN(const unsigned char* packet) {
  unsigned char a2, a1, a0, chip, n;
  get_read64xN_message(packet, &a2, &a1, &a0, &chip, &n);
  unsigned int offset = offsetOf(a2, a1, a0);
  for (int i = 0; i < n; ++i) {
    Packet& data = queueReply();
    for (int b = 0; b < PACKET_SIZE; ++b) data.bytes[b] = bus_.read(chip, chipOffsetOf(offset++));
  }
}

void Linker::flashWrite32(const unsigned char* packet) {
  unsigned char a2, a1, a0, chip, turbo;
  const unsigned char* data = get_flash_write_32_command(packet, &a2, &a1, &a0, &chip, &turbo);
  programmer_.start(chip, offsetOf(a2, a1, a0), turbo != 0);
  bool ok = programmer_.program(data, 32);
  // Called after a failure too, since unlock bypass may have been entered.
  programmer_.finish();
  replyResult(ok);
}

void Linker::flashWriteN(const unsigned char* packet) {
  unsigned char a2, a1, a0, chip, n, turbo;
  const unsigned char* data = get_flash_write_N_command(packet, &a2, &a1, &a0, &chip, &n, &turbo);
  if (n > FLASH_WRITE_N_MAX) {  // more than the packet holds: refuse, touch nothing
    replyResult(false);
    return;
  }
  programmer_.start(chip, offsetOf(a2, a1, a0), turbo != 0);
  bool ok = programmer_.program(data, n);
  programmer_.finish();
  replyResult(ok);
}

void Linker::flashWrite64xN(const unsigned char* packet) {
  unsigned char a2, a1, a0, chip, n, turbo;
  get_flash_write64xN_message(packet, &a2, &a1, &a0, &chip, &n, &turbo);
  programmer_.start(chip, offsetOf(a2, a1, a0), turbo != 0);
  expected_ = n;
  received_ = 0;
  completed_ = 0;
  collecting_ = true;
  // No data packet will follow to trigger the finish, so it is done here.
  if (n == 0) finishFlashWrite64xN();
}

void Linker::flashData(const unsigned char* packet) {
  // After a failure the rest of the request's packets are taken in but not
  // programmed, so none of them is mistaken for a command.
  if (programmer_.program(packet, PACKET_SIZE)) ++completed_;
  // Counts failed packets too; completed_ counts only those programmed in full.
  if (++received_ == expected_) finishFlashWrite64xN();
}

void Linker::finishFlashWrite64xN() {
  programmer_.finish();
  collecting_ = false;
  std::size_t before = replies_.size();
  Packet& reply = queueReply();
  build_flash_write64xN_reply(reply.bytes, static_cast<unsigned char>(completed_));
  // Written over the count reply in the same packet, so the host gets one reply either way.
  if (programmer_.failed()) build_reply_fail(reply.bytes);
  applyFault(before);
  holdIfLate(before);
}

void Linker::blinkLed(const unsigned char* packet) {
  unsigned char value;
  get_blink_led_message(packet, &value);
  lastLed_ = value;
  replyResult(true);
}

void Linker::replyResult(bool ok) {
  Packet& reply = queueReply();
  if (ok) {
    build_reply_success(reply.bytes);
  } else {
    build_reply_fail(reply.bytes);
  }
}

Linker::Packet& Linker::queueReply() {
  replies_.emplace_back();
  Packet& reply = replies_.back();
  std::memset(reply.bytes, 0, sizeof reply.bytes);
  reply.len = PACKET_SIZE;
  // The earliest possible time, so the reply is due at once unless holdIfLate moves it.
  reply.due = Clock::time_point::min();
  return reply;
}

void Linker::holdIfLate(std::size_t firstReply) {
  if (commandCount_ != lateCommand_) return;
  for (std::size_t i = firstReply; i < replies_.size(); ++i) {
    // Measured from the command packet, not from when the reply was queued: for a flash write, the
    // time its data packets took is part of the delay.
    replies_[i].due = commandTime_ + lateDelay_;
  }
}

// Finds the fault for this command. With skip 2 and times 1, a fault lets two matching commands
// pass, strikes the third and is then spent; -1 means any opcode, or no limit on times.
Linker::Strike Linker::strike(int opcode) {
  Strike found;
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const Fault& fault = faults_[i];
    if (fault.opcode != -1 && fault.opcode != opcode) continue;
    if (faultSeen_[i]++ < fault.skip) continue;
    if (fault.times != -1 && faultHits_[i] >= fault.times) continue;
    // Goes on rather than stopping, so that the skip counts of later faults still advance on this
    // command.
    if (found.active) continue;  // the first fault that strikes wins
    ++faultHits_[i];
    found.active = true;
    found.opcode = opcode;
    found.fault = fault;
  }
  return found;
}

void Linker::applyFault(std::size_t firstReply) {
  if (!current_.active) return;
  const Fault fault = current_.fault;
  const int opcode = current_.opcode;
  // A fault is used up by one command's replies.
  current_.active = false;
  // `packet` picks one of the command's replies, from 0; the cases below ignore a target past the
  // last one.
  std::size_t target = firstReply + static_cast<std::size_t>(std::max(fault.packet, 0));
  switch (fault.kind) {
    // Only the replies go; whatever the command did to the cartridge stays done.
    case FaultKind::Silence: replies_.resize(firstReply); break;
    case FaultKind::ShortReply:
      if (target < replies_.size()) replies_[target].len = std::clamp(fault.arg, 0, PACKET_SIZE);
      break;
    case FaultKind::WrongOpcode:
      if (target < replies_.size()) {
        replies_[target].bytes[0] = static_cast<unsigned char>(fault.arg);
      }
      break;
    case FaultKind::FailResult:
      replies_.resize(firstReply);
      replyResult(false);
      break;
    case FaultKind::WrongCount:
      if (opcode == OP_FLASH_WRITE64XN && firstReply < replies_.size()) {
        replies_[firstReply].bytes[6] = static_cast<unsigned char>(fault.arg);
      }
      break;
  }
}

}  // namespace sim
