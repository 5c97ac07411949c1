/*
 * Emulates a flash chip one bus cycle at a time. Writes move a command sequence along through
 * step_, while mode_ decides whether a read returns array data, identification codes or status.
 * The last cycle of a program or erase starts a countdown in busyLeft_, which status reads and
 * further writes both use up. When it runs out, finishBusy() changes the cells and puts the chip
 * back in baseMode_. A program that asks a 0 to become 1 takes another path: it changes the cells
 * at once and leaves the chip stuck until a reset.
 */
#include "sim/flash_chip.h"

#include <algorithm>
#include <stdexcept>

#include "cart/chip_types.h"
#include "link/chip_address.h"

namespace sim {

namespace {

constexpr unsigned int kBig = 0x10000;
// The boot-block area at the top of the chip, in rising address order.
constexpr unsigned int kBootSizes[] = {0x8000, 0x2000, 0x2000, 0x4000};

}  // namespace

const char* flashModeName(FlashMode mode) {
  switch (mode) {
    case FlashMode::Read: return "read";
    case FlashMode::Autoselect: return "autoselect";
    case FlashMode::Bypass: return "unlock bypass";
    case FlashMode::Programming: return "programming";
    case FlashMode::Erasing: return "erasing";
    case FlashMode::ProgramFailed: return "program failed";
  }
  return "?";
}

// Every block starts erased and unprotected. An unknown size throws before anything is allocated,
// so later code can look up the chip type without a null check.
FlashChip::FlashChip(const FlashConfig& config) : config_(config) {
  const ChipType* type = chipTypeOfSize(config.sizeMbit);
  if (!type) throw std::invalid_argument("no chip type has a size of that many Mbit");
  const unsigned int size = static_cast<unsigned int>(config.sizeMbit) << MBIT_SHIFT;
  // Wrapping offsets with a mask works only because the size is a power of two.
  mask_ = size - 1;
  mem_.assign(size, 0xFF);
  unsigned int base = 0;
  for (int block = 0; block < type->bootBlockStart; ++block, base += kBig)
    blockBase_.push_back(base);
  for (unsigned int s : kBootSizes) {
    blockBase_.push_back(base);
    base += s;
  }
  protected_.assign(blockBase_.size(), false);
  blockErases_.assign(blockBase_.size(), 0);
}

unsigned int FlashChip::blockBase(int block) const { return blockBase_.at(block); }

// A block ends where the next one begins, and the last ends at the chip's size. A block number out
// of range throws from at().
unsigned int FlashChip::blockSize(int block) const {
  const std::size_t next = static_cast<std::size_t>(block) + 1;
  const unsigned int end = next < blockBase_.size() ? blockBase_[next] : sizeBytes();
  return end - blockBase_.at(block);
}

// Finds the first base above the offset and steps back one: 0x12345 lies past bases 0 and 0x10000,
// so it is in block 1. The first base is 0, so the result is never negative.
int FlashChip::blockOf(unsigned int offset) const {
  const auto it = std::upper_bound(blockBase_.begin(), blockBase_.end(), offset & mask_);
  return static_cast<int>(it - blockBase_.begin()) - 1;
}

unsigned char FlashChip::deviceCode() const {
  return config_.device ? config_.device : chipTypeOfSize(config_.sizeMbit)->deviceId;
}

void FlashChip::setProtected(int block, bool isProtected) { protected_.at(block) = isProtected; }
bool FlashChip::isProtected(int block) const { return protected_.at(block); }
long FlashChip::erasesOfBlock(int block) const { return blockErases_.at(block); }

// An image that is too long throws before any cell changes. Mode, step and counters stay as they
// were.
void FlashChip::load(const unsigned char* data, std::size_t len) {
  if (len > mem_.size()) throw std::length_error("image larger than the flash chip");
  std::copy(data, data + len, mem_.begin());
  std::fill(mem_.begin() + static_cast<std::ptrdiff_t>(len), mem_.end(), 0xFF);
}

// ---- reads ----------------------------------------------------------------

unsigned char FlashChip::read(unsigned int offset) {
  if (ghost_ && (offset & mask_) != busyAddr_) ghost_ = false;
  switch (mode_) {
    case FlashMode::Read:
    case FlashMode::Bypass: return ghost_ ? busyData_ : mem_[offset & mask_];
    case FlashMode::Autoselect: return autoselectByte(offset);
    default: return statusByte(offset);
  }
}

unsigned char FlashChip::autoselectByte(unsigned int offset) const {
  switch (offset & 0xFF) {
    case 0: return config_.manufacturer;
    case 1: return deviceCode();
    // The low byte selects the code, but the whole offset selects the block: 0x10002 asks about
    // the block that holds 0x10000.
    case 2: return isProtected(blockOf(offset)) ? 0x01 : 0x00;
    case 3: return config_.furtherCode;
    default: return 0x00;
  }
}

// The status is worked out before the countdown moves, so the read that uses up the last count
// still returns status and the next one sees data. Programming 0x12 gives 0x80 for the inverted
// bit 7, plus 0x40 on every other read: 0xC0, then 0x80 or the reverse.
unsigned char FlashChip::statusByte(unsigned int offset) {
  ++counters_.statusReads;
  toggle_ = !toggle_;
  const unsigned char dq6 = toggle_ ? 0x40 : 0x00;
  unsigned char status = 0;
  if (mode_ == FlashMode::Erasing) {
    const bool inErase =
        std::find(erasing_.begin(), erasing_.end(), blockOf(offset)) != erasing_.end();
    status = 0x08 | dq6 | (inErase && toggle_ ? 0x04 : 0x00);
  } else {
    status = (~busyData_ & 0x80) | dq6;
  }
  if (mode_ == FlashMode::ProgramFailed) {
    // With programReads at 1, the first poll lacks 0x20 and later ones have it. Returning here
    // skips the countdown, so polling never ends this state.
    if (failAfter_ > 0) --failAfter_;
    else status |= 0x20;
    return status;
  }
  if (--busyLeft_ <= 0) finishBusy();
  return status;
}

// ---- writes ---------------------------------------------------------------

void FlashChip::write(unsigned int offset, unsigned char value) {
  ghost_ = false;
  if (mode_ == FlashMode::Programming || mode_ == FlashMode::Erasing) {
    // Every bus cycle takes time (a whole USB exchange through the linker),
    // so the embedded operation moves on; a cycle that meets it still busy
    // is lost.
    if (--busyLeft_ > 0) return;
    // The write that uses up the countdown is not lost: it goes on below as a command in the
    // restored mode.
    finishBusy();
  }
  switch (mode_) {
    case FlashMode::Programming:
    case FlashMode::Erasing: return;
    case FlashMode::ProgramFailed:
      if (value == 0xF0) mode_ = baseMode_ = FlashMode::Read;
      return;
    case FlashMode::Bypass: writeInBypass(offset, value); return;
    default: writeCommand(offset, value);
  }
}

void FlashChip::writeCommand(unsigned int offset, unsigned char value) {
  // This must come before the reset check, since 0xF0 is a valid data byte here.
  if (step_ == Step::ProgramData) {
    step_ = Step::Idle;
    startProgram(offset, value);
    return;
  }
  if (value == 0xF0) {
    step_ = Step::Idle;
    mode_ = baseMode_ = FlashMode::Read;
    return;
  }
  switch (step_) {
    case Step::Idle:
      if (value == 0xAA && isUnlock1(offset)) step_ = Step::Unlocked1;
      else abort();
      break;
    case Step::Unlocked1:
      if (value == 0x55 && isUnlock2(offset)) step_ = Step::Unlocked2;
      else abort();
      break;
    case Step::Unlocked2: commandCycle3(offset, value); break;
    case Step::EraseSetup:
      if (value == 0xAA && isUnlock1(offset)) step_ = Step::EraseUnlocked1;
      else abort();
      break;
    case Step::EraseUnlocked1:
      if (value == 0x55 && isUnlock2(offset)) step_ = Step::EraseUnlocked2;
      else abort();
      break;
    case Step::EraseUnlocked2: eraseCycle6(offset, value); break;
    default: abort();
  }
}

void FlashChip::commandCycle3(unsigned int offset, unsigned char value) {
  // Idle is the default outcome; only the program and erase setups below set a further step.
  step_ = Step::Idle;
  if (!isUnlock1(offset)) return abort();
  switch (value) {
    case 0x90: mode_ = baseMode_ = FlashMode::Autoselect; break;
    case 0xA0: step_ = Step::ProgramData; break;
    case 0x80: step_ = Step::EraseSetup; break;
    case 0x20:
      if (!config_.acceptsBypass) return abort();
      mode_ = baseMode_ = FlashMode::Bypass;
      break;
    default: abort();
  }
}

void FlashChip::eraseCycle6(unsigned int offset, unsigned char value) {
  step_ = Step::Idle;
  std::vector<int> blocks;
  if (value == 0x10 && isUnlock1(offset)) {
    // A chip erase skips protected blocks. If none is left, the empty list makes startErase()
    // treat it as refused.
    for (int b = 0; b < blockCount(); ++b)
      if (!isProtected(b)) blocks.push_back(b);
    startErase(blocks, config_.timing.chipEraseReads, true);
  } else if (value == 0x30) {
    const int block = blockOf(offset);
    if (!isProtected(block)) blocks.push_back(block);
    startErase(blocks, config_.timing.blockEraseReads, false);
  } else {
    abort();
  }
}

void FlashChip::writeInBypass(unsigned int offset, unsigned char value) {
  switch (step_) {
    case Step::ProgramData:
      step_ = Step::Idle;
      startProgram(offset, value);
      break;
    case Step::BypassReset:
      step_ = Step::Idle;
      // Any other second byte leaves the chip in bypass, with the sequence dropped.
      if (value == 0x00) mode_ = baseMode_ = FlashMode::Read;
      break;
    default:
      if (value == 0xA0) step_ = Step::ProgramData;
      else if (value == 0x90) step_ = Step::BypassReset;
      // Nothing else is a command in bypass mode.
  }
}

void FlashChip::abort() {
  step_ = Step::Idle;
  mode_ = baseMode_ = FlashMode::Read;
}

// ---- embedded operations -----------------------------------------------------

void FlashChip::startProgram(unsigned int offset, unsigned char value) {
  // A program started from autoselect ends in read mode, while one started in bypass returns to
  // bypass for the next byte.
  if (baseMode_ == FlashMode::Autoselect) baseMode_ = FlashMode::Read;
  busyAddr_ = offset & mask_;
  busyData_ = value;
  mode_ = FlashMode::Programming;
  if (isProtected(blockOf(busyAddr_))) {
    ++counters_.refused;
    // With this false, finishBusy() never looks at busySilent_, which may still hold an earlier
    // program's value.
    busyStores_ = false;
    busyLeft_ = config_.timing.refusedReads;
    busyFor(0);
  } else if ((mem_[busyAddr_] & value) != value) {
    // Cells can only go from 1 to 0: the zeros are programmed, the embedded
    // algorithm never verifies and the chip hangs until reset.
    ++counters_.failedPrograms;
    mem_[busyAddr_] &= value;
    mode_ = FlashMode::ProgramFailed;
    failAfter_ = config_.timing.programReads;
    return;
  } else {
    busyStores_ = true;
    busySilent_ = failsSilently(busyAddr_);
    busyLeft_ = config_.timing.programReads;
    busyFor(kByteProgramMicros);
  }
  // A configured count of zero completes the program within this write.
  if (busyLeft_ <= 0) finishBusy();
}

// Asked only for programs that would otherwise succeed, so refused and failed ones don't use up
// the count. The count falls in config_ itself, so config() shows what is left.
bool FlashChip::failsSilently(unsigned int offset) {
  SilentFailures& f = config_.silentFailures;
  if (f.count <= 0 || offset < f.from) return false;
  --f.count;
  ++counters_.silentFailures;
  return true;
}

void FlashChip::startErase(const std::vector<int>& blocks, int reads, bool chipErase) {
  baseMode_ = FlashMode::Read;
  mode_ = FlashMode::Erasing;
  erasing_ = blocks;
  chipErase_ = chipErase;
  busyLeft_ = reads;
  busyFor(kBlockEraseMicros * static_cast<long long>(blocks.size()));
  if (blocks.empty()) {
    ++counters_.refused;
    busyLeft_ = config_.timing.refusedReads;
  }
  // Taken after the refused case has replaced the count, because powerLoss() measures progress
  // against it.
  busyTotal_ = busyLeft_;
  if (busyLeft_ <= 0) finishBusy();
}

void FlashChip::busyFor(long long micros) {
  if (clock_) busyUntil_ = clock_->micros() + micros;
}

void FlashChip::powerLoss() {
  if (mode_ == FlashMode::Erasing && busyTotal_ > 0) {
    unsigned long total = 0;
    for (int b : erasing_) total += blockSize(b);
    const long spent = std::max(busyTotal_ - busyLeft_, 0);
    // Multiplying first keeps the fraction: a 0x10000-byte block cut off after 10 of 50 counts has
    // 65536 * 10 / 50 = 13107 bytes erased.
    eraseBytes(static_cast<unsigned long>(total * spent / busyTotal_));
  }
  erasing_.clear();
  busyLeft_ = 0;
  ghost_ = false;
  step_ = Step::Idle;
  mode_ = baseMode_ = FlashMode::Read;
}

// Blocks are erased one after another, in rising order.
void FlashChip::eraseBytes(unsigned long bytes) {
  for (int b : erasing_) {
    const unsigned long n = std::min<unsigned long>(bytes, blockSize(b));
    const auto first = mem_.begin() + blockBase(b);
    std::fill(first, first + static_cast<std::ptrdiff_t>(n), 0xFF);
    bytes -= n;
    // Only a block erased to its end counts; one cut short by a power loss does not.
    if (n == blockSize(b)) ++blockErases_[b];
  }
}

// Cells change here and not when the command arrives, so a power loss before this point leaves a
// byte being programmed untouched. erasing_ may be cleared only after eraseBytes() has used it.
void FlashChip::finishBusy() {
  if (mode_ == FlashMode::Programming && busyStores_) {
    if (busySilent_) {
      ghost_ = true;
    } else {
      mem_[busyAddr_] &= busyData_;
      ++counters_.programs;
    }
  }
  if (mode_ == FlashMode::Erasing && !erasing_.empty()) {
    // The chip's size is at least the sum of the listed blocks, so each is erased in full.
    eraseBytes(sizeBytes());
    ++(chipErase_ ? counters_.chipErases : counters_.blockErases);
  }
  erasing_.clear();
  mode_ = baseMode_;
  if (clock_) clock_->waitUntil(busyUntil_);
}

}  // namespace sim
