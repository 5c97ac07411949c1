// The named cartridges (listed in cartridge.h) and their generated contents.
#include <cstdio>

#include "link/chip_address.h"
#include "sim/cartridge.h"

namespace sim {

namespace {

struct ChipSetup {
  unsigned char manufacturer;
  unsigned char furtherCode;
  std::vector<int> saveBlocks;  // unprotected on official chips
};

// An entry's index in `chips` is its position on the cartridge, and `sizeMbit` holds for each
// chip, not for their sum.
struct Preset {
  const char* name;
  int sizeMbit;
  bool official;  // protected except the save blocks, no unlock bypass
  std::vector<ChipSetup> chips;
};

const std::vector<Preset>& presets() {
  static const std::vector<Preset> table = {
      {"official-4m", 4, true, {{0x98, 0x81, {6}}}},
      {"official-8m", 8, true, {{0x98, 0x81, {14, 16, 17}}}},
      {"official-16m", 16, true, {{0x98, 0x81, {32, 33}}}},
      {"official-2x16m", 16, true, {{0x98, 0x81, {32, 33}}, {0x98, 0x81, {30, 31}}}},
      {"flash-4m", 4, false, {{0x98, 0x85, {}}}},
      {"flash-8m", 8, false, {{0x98, 0x85, {}}}},
      {"flash-16m", 16, false, {{0x98, 0x85, {}}}},
      {"flash-2x16m", 16, false, {{0x98, 0x85, {}}, {0x98, 0x85, {}}}},
      {"flash-2x16m-83", 16, false, {{0x98, 0x83, {}}, {0x98, 0x83, {}}}},
      {"flash-warning", 16, true, {{0x98, 0x81, {32, 33}}, {0x92, 0x81, {30, 31}}}},
      {"none", 16, false, {}},
  };
  return table;
}

// The pointer leads into the static table, so it stays good after the call; the match is exact,
// case included.
const Preset* findPreset(const std::string& name) {
  for (const Preset& p : presets())
    if (name == p.name) return &p;
  return nullptr;
}

// Same bytes on every run, different per chip.
void fillPseudoRandom(FlashChip& chip, unsigned int seed) {
  std::vector<unsigned char> bytes(chip.sizeBytes());
  unsigned int x = seed;
  for (unsigned char& b : bytes) {
    // A xorshift step: a seed of 0 would stay 0 for good and fill the chip with zeros. The seeds
    // passed in, 0x2545F491 and 0xC37D6E4A, are not 0.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<unsigned char>(x >> 8);
  }
  chip.load(bytes.data(), bytes.size());
}

void pokeText(FlashChip& chip, unsigned int offset, const std::string& text) {
  for (unsigned int i = 0; i < text.size(); ++i)
    chip.poke(offset + i, static_cast<unsigned char>(text[i]));
}

void fillSaveBlock(FlashChip& chip, int position, int block) {
  const unsigned int base = chip.blockBase(block);
  // The cast wraps the count at 256: block 32 starts at 0x20 and reaches 0 again at byte 224. The
  // tag goes on afterwards, over the first bytes, so with "SAVE 0:32" the count shows from byte 9
  // on.
  for (unsigned int i = 0; i < chip.blockSize(block); ++i)
    chip.poke(base + i, static_cast<unsigned char>(block + i));
  char tag[32];
  std::snprintf(tag, sizeof tag, "SAVE %d:%02d", position, block);
  pokeText(chip, base, tag);
}

// Every position the preset names must already hold its chip. The random fill covers a whole chip,
// so it comes first, and the save blocks and header are laid over it.
void generateContents(Cartridge& cart, const Preset& preset, const std::string& romName) {
  for (int pos = 0; pos < static_cast<int>(preset.chips.size()); ++pos) {
    FlashChip& chip = *cart.chip(pos);
    fillPseudoRandom(chip, 0x2545F491u + static_cast<unsigned int>(pos) * 0x9E3779B9u);
    for (int b : preset.chips[pos].saveBlocks) fillSaveBlock(chip, pos, b);
  }
  if (FlashChip* chip0 = cart.chip(0)) {
    // A header a console accepts: licence string, game ID 9999 (in no list
    // of known dumps), version 0, colour, the name.
    pokeText(*chip0, 0, "COPYRIGHT BY SNK CORPORATION");
    // The explicit length keeps the zero byte and the one after it; without it the string would
    // end after two bytes.
    pokeText(*chip0, 0x20, std::string("\x99\x99\x00\x10", 4));
    // Padding before the cut gives 12 characters for a name of any length: "DEMO" gets eight
    // spaces, "VANTERRA DEMO" becomes "VANTERRA DEM".
    pokeText(*chip0, 0x24, (romName + std::string(12, ' ')).substr(0, 12));
  }
}

std::unique_ptr<FlashChip> buildChip(const Preset& preset, const ChipSetup& setup,
                                     const FlashTiming& timing) {
  FlashConfig config;
  config.sizeMbit = preset.sizeMbit;
  config.manufacturer = setup.manufacturer;
  config.furtherCode = setup.furtherCode;
  config.acceptsBypass = !preset.official;
  config.timing = timing;
  auto chip = std::make_unique<FlashChip>(config);
  if (preset.official) {
    // Protects the whole chip, then lifts it from the save blocks, so a block missing from the
    // table stays protected.
    for (int b = 0; b < chip->blockCount(); ++b) chip->setProtected(b, true);
    for (int b : setup.saveBlocks) chip->setProtected(b, false);
  }
  return chip;
}

bool setSilentFailures(Cartridge& cart, const PresetOptions& options, std::string* error) {
  // Without failures asked for, failFrom is not looked at, so its default does no harm on a
  // cartridge without chips.
  if (options.failPrograms <= 0) return true;
  FlashChip* chip =
      options.failFrom <= LAST_CART_ADDRESS ? cart.chip(chipOfAddress(options.failFrom)) : nullptr;
  // Null for an address past the cartridge's range as well as for one that falls on an empty
  // position.
  if (!chip) {
    if (error) *error = "no chip holds the address where programs are to fail";
    return false;
  }
  chip->setSilentFailures({options.failPrograms, chipOffsetOf(options.failFrom)});
  return true;
}

}  // namespace

const std::vector<std::string>& presetNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Preset& p : presets()) n.push_back(p.name);
    return n;
  }();
  return names;
}

std::unique_ptr<Cartridge> makePreset(const std::string& name, const PresetOptions& options,
                                      std::string* error) {
  const Preset* preset = findPreset(name);
  if (!preset) {
    if (error) *error = "unknown cartridge '" + name + "'";
    return nullptr;
  }
  auto cart = std::make_unique<Cartridge>();
  for (int pos = 0; pos < static_cast<int>(preset->chips.size()); ++pos)
    cart->setChip(pos, buildChip(*preset, preset->chips[pos], options.timing));
  // A ROM file replaces the generated contents altogether: no header, name or save pattern is
  // written over it.
  if (options.romFile.empty()) generateContents(*cart, *preset, options.romName);
  else if (!cart->loadRomFile(options.romFile, error)) return nullptr;
  // Unprotecting comes second, so a block named in both lists ends up unprotected. An empty list
  // changes nothing and succeeds.
  if (!cart->setProtection(options.protect, true, error) ||
      !cart->setProtection(options.unprotect, false, error))
    return nullptr;
  if (!setSilentFailures(*cart, options, error)) return nullptr;
  return cart;
}

}  // namespace sim
