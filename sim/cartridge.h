#pragma once
// An emulated cartridge: up to two flash chips behind the cartridge edge, and
// the named presets the tests and the launcher start from.
//
// Presets (every chip's manufacturer code 0x98 unless said otherwise):
//   official-4m      one 4 Mbit chip (0xAB), further code 0x81; save block 6
//                    (64 KiB at 0x60000)
//   official-8m      one 8 Mbit chip (0x2C), further code 0x81; save blocks 14
//                    (64 KiB at 0xE0000), 16 and 17 (the two 8 KiB boot blocks)
//   official-16m     one 16 Mbit chip (0x2F), further code 0x81; save blocks 32
//                    and 33 (the two 8 KiB boot blocks at 0x1F8000)
//   official-2x16m   two 16 Mbit chips, further code 0x81 on both; save blocks
//                    chip 0: 32, 33; chip 1: 30, 31 (64 KiB each at 0x1E0000)
//   flash-4m, flash-8m, flash-16m, flash-2x16m
//                    the makers' own flash cartridge: same chips, chip 0's
//                    further code 0x85 (chip 1's too), nothing protected,
//                    unlock bypass accepted
//   flash-2x16m-83   flash-2x16m with further code 0x83
//   flash-warning    official-2x16m with chip 1's manufacturer code 0x92
//   none             no chip at all
// Official chips refuse unlock bypass; every block outside the save blocks is
// protected.
//
// Generated contents: deterministic pseudo-random bytes, the ROM name at 0x24
// of chip 0, and the save blocks filled with a recognisable pattern: the tag
// "SAVE c:bb" (chip, block) then bytes counting up from the block number.
#include <memory>
#include <string>
#include <vector>

#include "sim/cart_bus.h"
#include "sim/flash_chip.h"
#include "sim/model_clock.h"

namespace sim {

class Cartridge : public CartBus {
 public:
  static constexpr int kPositions = 2;

  Cartridge() = default;
  Cartridge(const Cartridge&) = delete;  // the chips hold its clock
  Cartridge& operator=(const Cartridge&) = delete;

  unsigned char read(unsigned char chip, unsigned int offset) override;
  void write(unsigned char chip, unsigned int offset, unsigned char value) override;
  void powerLoss() override;
  ModelClock* clock() override { return &clock_; }

  void setChip(int position, std::unique_ptr<FlashChip> chip);
  FlashChip* chip(int position);
  const FlashChip* chip(int position) const;

  // Chip 0 then chip 1, as a ROM image file holds them.
  std::size_t romSize() const;
  bool loadRom(const std::vector<unsigned char>& image, std::string* error);
  bool loadRomFile(const std::string& path, std::string* error);
  std::vector<unsigned char> dump() const;
  bool dumpToFile(const std::string& path, std::string* error) const;

  // "chip:block,chip:block,..." e.g. "0:32,1:5".
  bool setProtection(const std::string& list, bool isProtected, std::string* error);

 private:
  struct Position {
    std::unique_ptr<FlashChip> chip;
    unsigned char lastDriven = 0xFF;  // what an empty position's bus holds
  };
  // Chip selects beyond the two positions reach an empty bus of their own.
  Position& at(unsigned char chip) { return positions_[chip < kPositions ? chip : kPositions]; }

  Position positions_[kPositions + 1];
  ModelClock clock_;  // the chips' busy times
};

struct PresetOptions {
  std::string romFile;                    // contents from this ROM image instead of generated ones
  std::string romName = "VANTERRA DEMO";  // generated contents: cut to 12 characters
  std::string protect;                    // "chip:block,..." overrides applied after the preset
  std::string unprotect;
  FlashTiming timing;
  // The first `failPrograms` programs from cartridge address `failFrom` on,
  // in the chip that holds it, are reported done but store nothing.
  long failPrograms = 0;
  unsigned int failFrom = 0;
};

// Null, with the reason in *error, for an unknown name, an unreadable or too
// large ROM image or a bad override list.
std::unique_ptr<Cartridge> makePreset(const std::string& name, const PresetOptions& options = {},
                                      std::string* error = nullptr);
const std::vector<std::string>& presetNames();

}  // namespace sim
