#pragma once
// One emulated NOR flash chip with the JEDEC/AMD command set, byte mode, top
// boot-block layout. It sees the bus one cycle at a time, like the real part:
// command sequences are byte writes, status and data come back on byte reads.
//
// Time inside the chip is counted in bus reads, not in clock time, so that a
// run through the emulator is deterministic and fast: an embedded program or
// erase stays busy for a configured number of reads (status polls), then
// completes on the next read. Writes arriving while the chip is busy are
// ignored, as on the real part; whoever programs must poll until done.
//
// Given a ModelClock (its cartridge's), the chip also keeps the time a real part
// would be busy, at the typical times below: an embedded operation started
// now keeps it busy until now plus its time, and once the chip is seen done
// (the poll or the command that finds it finished) the clock is at least at
// that point. Refused programs and erases and failed programs take no time.
//
// Behaviour beyond the command cycles the host relies on, chosen to match the
// datasheets of this chip family:
// - Unlock and command addresses are decoded on the low 15 address bits
//   (0x5555 / 0x2AAA); every other address wraps at the chip's size.
// - A reset F0 is taken at any address and in the middle of any command
//   sequence, but not as the data cycle of a program, and not while an
//   embedded program or erase runs; it does end the stuck state after a
//   failed program (DQ5).
// - Autoselect decodes the low address byte: 0 manufacturer, 1 device,
//   2 protection of the block addressed (0x01 / 0x00), 3 the further code;
//   every other low byte reads 0x00.
// - In unlock bypass only bypass program (A0, PA:PD) and bypass reset
//   (90, 00) are taken; every other write is ignored and the chip stays in
//   bypass. A chip that does not accept bypass ignores the 20 command and
//   stays in read mode.
// - Status while busy: DQ7 the complement of the data's bit 7 when
//   programming, 0 when erasing; DQ6 toggles on every read; DQ5 set once a
//   failed program has run its normal time; during an erase DQ3 reads 1 and
//   DQ2 toggles on reads inside a block being erased.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/model_clock.h"

namespace sim {

// Typical busy times of the chips' embedded operations, in microseconds. A
// chip erase takes one block erase's time for each block it erases.
constexpr long long kByteProgramMicros = 9;
constexpr long long kBlockEraseMicros = 700000;

// How many bus reads each embedded operation stays busy before it completes.
struct FlashTiming {
  int programReads = 1;
  int blockEraseReads = 50;
  int chipEraseReads = 200;
  int refusedReads = 2;  // program or erase that meets only protected blocks
};

// Programs that the chip reports done yet leaves the byte as it was (a weak
// cell that passes the embedded verify but does not hold its charge): the
// first `count` programs at chip offsets from `from` on. Reads of the byte
// show the data asked for until any other bus cycle reaches the chip, so a
// programmer's data polling passes; only reading back later finds them.
struct SilentFailures {
  long count = 0;
  unsigned int from = 0;
};

struct FlashConfig {
  int sizeMbit = 16;  // a size of cart/chip_types.h: 4, 8 or 16
  unsigned char manufacturer = 0x98;
  unsigned char device = 0;          // 0: the code of the size's chip type (0xAB, 0x2C, 0x2F)
  unsigned char furtherCode = 0x81;  // the autoselect byte at offset 3
  bool acceptsBypass = true;
  FlashTiming timing;
  SilentFailures silentFailures;
};

// What reads currently return, and what the chip is doing.
enum class FlashMode {
  Read,           // array data
  Autoselect,     // identification codes
  Bypass,         // array data; takes two-cycle programs
  Programming,    // busy: status
  Erasing,        // busy: status
  ProgramFailed,  // busy for good (DQ5 = 1) until reset F0
};

const char* flashModeName(FlashMode mode);

struct FlashCounters {
  long programs = 0;        // bytes programmed as asked
  long failedPrograms = 0;  // programs that asked a 0 to become 1
  long silentFailures = 0;  // programs reported done that stored nothing (SilentFailures)
  long refused = 0;         // programs and erases that met only protected blocks
  long chipErases = 0;
  long blockErases = 0;  // block erase commands carried out
  long statusReads = 0;  // reads answered with status while busy
};

class FlashChip {
 public:
  explicit FlashChip(const FlashConfig& config);

  // Bus cycles.
  unsigned char read(unsigned int offset);
  void write(unsigned int offset, unsigned char value);
  // Power goes: an erase stops where it has got to (the blocks done erased,
  // the block in progress erased from its start up to its share of the time
  // spent, the rest untouched), a byte being programmed keeps its old value,
  // and the chip comes back in read mode.
  void powerLoss();

  // Layout.
  unsigned int sizeBytes() const { return static_cast<unsigned int>(mem_.size()); }
  int sizeMbit() const { return config_.sizeMbit; }
  int blockCount() const { return static_cast<int>(blockBase_.size()); }
  unsigned int blockBase(int block) const;
  unsigned int blockSize(int block) const;
  int blockOf(unsigned int offset) const;  // offset wraps at the chip's size

  // Configuration seen by the host.
  const FlashConfig& config() const { return config_; }
  unsigned char deviceCode() const;
  void setProtected(int block, bool isProtected);
  bool isProtected(int block) const;
  void setManufacturer(unsigned char code) { config_.manufacturer = code; }
  void setFurtherCode(unsigned char code) { config_.furtherCode = code; }
  void setSilentFailures(const SilentFailures& failures) { config_.silentFailures = failures; }
  // Null: no time is kept.
  void setClock(ModelClock* clock) { clock_ = clock; }

  // Inspection for tests and the launcher: raw cells, no bus cycles.
  const std::vector<unsigned char>& contents() const { return mem_; }
  void load(const unsigned char* data, std::size_t len);  // the rest of the chip: 0xFF
  unsigned char peek(unsigned int offset) const { return mem_[offset & mask_]; }
  void poke(unsigned int offset, unsigned char value) { mem_[offset & mask_] = value; }
  FlashMode mode() const { return mode_; }
  const FlashCounters& counters() const { return counters_; }
  long erasesOfBlock(int block) const;

 private:
  // Where the next write lands within a command sequence.
  enum class Step {
    Idle,
    Unlocked1,    // AA seen
    Unlocked2,    // AA 55 seen
    ProgramData,  // A0 seen: next write is PA:PD
    EraseSetup,   // 80 seen
    EraseUnlocked1,
    EraseUnlocked2,
    BypassReset,  // 90 seen in bypass: 00 expected
  };

  unsigned char statusByte(unsigned int offset);
  unsigned char autoselectByte(unsigned int offset) const;
  void writeCommand(unsigned int offset, unsigned char value);
  void writeInBypass(unsigned int offset, unsigned char value);
  void commandCycle3(unsigned int offset, unsigned char value);
  void eraseCycle6(unsigned int offset, unsigned char value);
  void startProgram(unsigned int offset, unsigned char value);
  bool failsSilently(unsigned int offset);
  void startErase(const std::vector<int>& blocks, int reads, bool chipErase);
  void busyFor(long long micros);
  void finishBusy();
  void eraseBytes(unsigned long bytes);  // from the first block of erasing_ on
  void abort();                          // an unknown sequence: back to the base mode
  bool isUnlock1(unsigned int offset) const { return (offset & 0x7FFF) == 0x5555; }
  bool isUnlock2(unsigned int offset) const { return (offset & 0x7FFF) == 0x2AAA; }

  FlashConfig config_;
  unsigned int mask_;
  std::vector<unsigned char> mem_;
  std::vector<unsigned int> blockBase_;
  std::vector<bool> protected_;
  std::vector<long> blockErases_;

  FlashMode mode_ = FlashMode::Read;
  FlashMode baseMode_ = FlashMode::Read;  // where command sequences return to
  Step step_ = Step::Idle;
  bool toggle_ = false;

  // The embedded operation in progress.
  int busyLeft_ = 0;   // status reads before it completes
  int busyTotal_ = 0;  // what busyLeft_ started from
  int failAfter_ = 0;  // status reads before DQ5 shows on a failed program
  unsigned int busyAddr_ = 0;
  unsigned char busyData_ = 0;
  bool busyStores_ = false;  // false: a refused program, nothing to store
  bool busySilent_ = false;  // a silent failure: shows busyData_ for a while, stores nothing
  bool ghost_ = false;       // reads of busyAddr_ show busyData_ (a silent failure)
  std::vector<int> erasing_;
  bool chipErase_ = false;
  FlashCounters counters_;

  ModelClock* clock_ = nullptr;
  long long busyUntil_ = 0;  // on clock_, when the embedded operation is done
};

}  // namespace sim
