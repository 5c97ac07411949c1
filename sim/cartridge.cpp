/*
 * Routes bus cycles to the flash chip at the selected position, and treats the chips laid end to
 * end as one ROM image for loading and dumping. Each chip placed here is given the cartridge's
 * clock, so their busy times share one time line. Protection lists are parsed here too, and
 * applied to the chips only once every item has proved valid.
 */
#include "sim/cartridge.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace sim {

unsigned char Cartridge::read(unsigned char chip, unsigned int offset) {
  Position& p = at(chip);
  // An empty position returns the last value written to it, 0xFF before the first: write 0x90, and
  // any offset there reads 0x90. Chip selects from 2 up share one such value.
  return p.chip ? p.chip->read(offset) : p.lastDriven;
}

void Cartridge::write(unsigned char chip, unsigned int offset, unsigned char value) {
  Position& p = at(chip);
  p.lastDriven = value;
  if (p.chip) p.chip->write(offset, value);
}

void Cartridge::powerLoss() {
  for (Position& p : positions_)
    if (p.chip) p.chip->powerLoss();
}

// Takes ownership, and destroys the chip that was at this position; null leaves it empty.
// `position` is not checked, so the caller keeps it in range.
void Cartridge::setChip(int position, std::unique_ptr<FlashChip> chip) {
  if (chip) chip->setClock(&clock_);
  positions_[position].chip = std::move(chip);
}

FlashChip* Cartridge::chip(int position) { return positions_[position].chip.get(); }
const FlashChip* Cartridge::chip(int position) const { return positions_[position].chip.get(); }

std::size_t Cartridge::romSize() const {
  std::size_t total = 0;
  for (int i = 0; i < kPositions; ++i)
    if (chip(i)) total += chip(i)->sizeBytes();
  return total;
}

bool Cartridge::loadRom(const std::vector<unsigned char>& image, std::string* error) {
  // Tested before any chip is touched, so an image that is too large changes nothing; it also
  // ensures the loop below places every byte.
  if (image.size() > romSize()) {
    if (error)
      *error = "ROM image of " + std::to_string(image.size()) +
               " bytes is larger than the cartridge (" + std::to_string(romSize()) + " bytes)";
    return false;
  }
  std::size_t done = 0;
  for (int i = 0; i < kPositions; ++i) {
    FlashChip* c = chip(i);
    if (!c) continue;
    // A 3 MiB image on two 2 MiB chips gives 2 MiB to the first and 1 MiB to the second. Once the
    // image is used up, n is 0.
    const std::size_t n = std::min<std::size_t>(c->sizeBytes(), image.size() - done);
    c->load(image.data() + done, n);
    done += n;
  }
  return true;
}

bool Cartridge::loadRomFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open ROM image '" + path + "'";
    return false;
  }
  const std::vector<unsigned char> image((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  // Reaching the end of the file does not set bad(), only a failed read does.
  if (in.bad()) {
    if (error) *error = "cannot read ROM image '" + path + "'";
    return false;
  }
  return loadRom(image, error);
}

std::vector<unsigned char> Cartridge::dump() const {
  std::vector<unsigned char> image;
  image.reserve(romSize());
  for (int i = 0; i < kPositions; ++i)
    if (chip(i)) image.insert(image.end(), chip(i)->contents().begin(), chip(i)->contents().end());
  return image;
}

bool Cartridge::dumpToFile(const std::string& path, std::string* error) const {
  const std::vector<unsigned char> image = dump();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  // Closing flushes what is still buffered, so the one test below catches a failed open, write or
  // flush alike.
  out.close();
  if (!out) {
    if (error) *error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

namespace {

// Accepts one to three digits with spaces around them: " 32 " gives 32, while "-1", "1 2" and
// "1000" are refused. The limit also keeps std::stoi from overflowing. *value is set only on
// success.
bool parseNumber(const std::string& text, int* value) {
  std::size_t first = text.find_first_not_of(' ');
  std::size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  const std::string digits = text.substr(first, last - first + 1);
  if (digits.size() > 3 ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char ch) { return std::isdigit(ch); }))
    return false;
  *value = std::stoi(digits);
  return true;
}

}  // namespace

bool Cartridge::setProtection(const std::string& list, bool isProtected, std::string* error) {
  // Checked in full before anything changes, so a bad list leaves the map as it was.
  std::vector<std::pair<FlashChip*, int>> targets;
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    const std::size_t colon = item.find(':');
    int c = -1, b = -1;
    const bool parsed = colon != std::string::npos && parseNumber(item.substr(0, colon), &c) &&
                        parseNumber(item.substr(colon + 1), &b);
    // The range test comes before chip(c), which indexes the array unchecked. A number in range
    // may still name an empty position, which gives null and is refused like a bad item.
    FlashChip* target = parsed && c < kPositions ? chip(c) : nullptr;
    if (!target || b >= target->blockCount()) {
      if (error)
        *error = "bad block '" + item + "': expected chip:block of a chip on the cartridge";
      return false;
    }
    targets.emplace_back(target, b);
  }
  for (const auto& t : targets) t.first->setProtected(t.second, isProtected);
  return true;
}

}  // namespace sim
