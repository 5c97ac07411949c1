#include "sim/flaky_contacts.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sim {
namespace {

bool allDigits(const std::string& text) {
  if (text.empty() || text.size() > 19) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digits with at most one point, no sign, exponent or blanks: what a person
// types for a chance.
bool parseRate(const std::string& text, double* out) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text == ".")
    return false;
  errno = 0;
  char* end = nullptr;
  const double rate = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !(rate >= 0.0 && rate <= 1.0)) return false;
  *out = rate;
  return true;
}

}  // namespace

bool parseFlakyReads(const std::string& text, FlakyReads* out) {
  const std::size_t at = text.find('@');
  FlakyReads reads;
  if (!parseRate(text.substr(0, at), &reads.rate)) return false;
  if (at != std::string::npos) {
    const std::string seed = text.substr(at + 1);
    if (!allDigits(seed)) return false;
    errno = 0;
    reads.seed = std::strtoull(seed.c_str(), nullptr, 10);
    if (errno != 0) return false;
  }
  *out = reads;
  return true;
}

FlakyContacts::FlakyContacts(CartBus& inner, const FlakyReads& reads)
    : inner_(inner),
      // A rate of 1 flips every byte: every draw is below the largest value.
      threshold_(reads.rate >= 1.0 ? UINT64_MAX
                                   : static_cast<std::uint64_t>(std::ldexp(reads.rate, 64))),
      state_(reads.seed) {}

// splitmix64: a different stream for every seed, zero included.
std::uint64_t FlakyContacts::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

unsigned char FlakyContacts::read(unsigned char chip, unsigned int offset) {
  const unsigned char value = inner_.read(chip, offset);
  if (threshold_ == 0) return value;
  const std::uint64_t draw = next();
  if (draw >= threshold_ && threshold_ != UINT64_MAX) return value;
  ++flips_;
  // The draw's low bits choose the bit: a draw below a small threshold has
  // its high bits all clear.
  return static_cast<unsigned char>(value ^ (1u << (draw & 7)));
}

}  // namespace sim
