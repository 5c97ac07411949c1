/*
 * Checks a bus wrapper that flips bits in what is read, and the parser for its rate and seed
 * setting. The wrapper sits on a RAM bus with a known pattern, so a flip shows as the difference
 * between the byte read and its address. The same rate and seed must give the same errors again,
 * and writes must reach the memory unchanged.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <vector>

#include "sim/flaky_contacts.h"
#include "sim/ram_bus.h"

namespace {

TEST(FlakyReads, TakesARateFromZeroToOneAndAnOptionalSeed) {
  // Without an @ part the seed is 1. The last row's seed exceeds the largest 64-bit value,
  // 18446744073709551615. For refused texts the rate and seed columns aren't compared.
  const struct {
    const char* text;
    bool ok;
    double rate;
    unsigned long long seed;
  } kCases[] = {
      {"0.001", true, 0.001, 1},
      {"0", true, 0.0, 1},
      {"1", true, 1.0, 1},
      {"0.5@42", true, 0.5, 42},
      {".25@0", true, 0.25, 0},
      {"1.0", true, 1.0, 1},
      {"", false, 0, 0},
      {"1.5", false, 0, 0},
      {"-0.1", false, 0, 0},
      {"1e-3", false, 0, 0},
      {"0.1@", false, 0, 0},
      {"0.1@x", false, 0, 0},
      {"0.1@-1", false, 0, 0},
      {".", false, 0, 0},
      {"0..1", false, 0, 0},
      {" 0.1", false, 0, 0},
      {"0.1@99999999999999999999", false, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    sim::FlakyReads reads;
    ASSERT_EQ(sim::parseFlakyReads(c.text, &reads), c.ok);
    if (!c.ok) continue;
    EXPECT_DOUBLE_EQ(reads.rate, c.rate);
    EXPECT_EQ(reads.seed, c.seed);
  }
}

// Every byte read through the contacts, in order; the memory behind holds
// 0x00 to 0xFF repeating.
std::vector<unsigned char> readThrough(const sim::FlakyReads& reads, unsigned int count,
                                       long* flips = nullptr) {
  sim::RamBus ram(0x10000);
  for (unsigned int i = 0; i < ram.size(); ++i) ram.memory(0)[i] = static_cast<unsigned char>(i);
  sim::FlakyContacts contacts(ram, reads);
  std::vector<unsigned char> out;
  // A count above 0x10000 reads on past the memory's size. The callers still expect the low byte
  // of i there, so the bus has to wrap.
  for (unsigned int i = 0; i < count; ++i) out.push_back(contacts.read(0, i));
  if (flips) *flips = contacts.flips();
  return out;
}

TEST(FlakyContacts, FlipsOneBitOfAboutRateOfTheBytesTheSameWayForTheSameSeed) {
  constexpr unsigned int kReads = 200000;
  long flips = 0;
  const std::vector<unsigned char> first = readThrough({0.01, 7}, kReads, &flips);
  long wrong = 0;
  unsigned char bitsHit = 0;
  for (unsigned int i = 0; i < kReads; ++i) {
    // The XOR leaves just the flipped bits set, and 0 means the byte came through intact.
    const unsigned char diff = first[i] ^ static_cast<unsigned char>(i);
    if (diff == 0) continue;
    ++wrong;
    bitsHit |= diff;
    EXPECT_EQ(std::bitset<8>(diff).count(), 1u) << "byte " << i;
  }
  EXPECT_EQ(wrong, flips);
  EXPECT_EQ(bitsHit, 0xFF) << "any of the eight bits may be the one";
  // 200000 reads at 0.01 give 2000, with a fifth allowed either way. The seed is fixed, so the
  // outcome doesn't vary between runs.
  EXPECT_GT(wrong, 1600);  // 2000 expected
  EXPECT_LT(wrong, 2400);
  EXPECT_EQ(readThrough({0.01, 7}, kReads), first);
  EXPECT_NE(readThrough({0.01, 8}, kReads), first);
}

TEST(FlakyContacts, RateZeroReadsTrueRateOneFlipsEveryByteWritesPassUnchanged) {
  const std::vector<unsigned char> clean = readThrough({0.0, 1}, 4096);
  const std::vector<unsigned char> dirty = readThrough({1.0, 1}, 4096);
  for (unsigned int i = 0; i < 4096; ++i) {
    EXPECT_EQ(clean[i], static_cast<unsigned char>(i));
    EXPECT_EQ(std::bitset<8>(dirty[i] ^ clean[i]).count(), 1u);
  }
  sim::RamBus ram(0x1000);
  sim::FlakyContacts contacts(ram, {1.0, 3});
  for (unsigned int i = 0; i < 0x1000; ++i) contacts.write(1, i, 0x5A);
  // Looks at the memory directly, since at rate 1 a read through the contacts would be altered
  // itself.
  EXPECT_EQ(ram.memory(1), std::vector<unsigned char>(0x1000, 0x5A));
}

}  // namespace
