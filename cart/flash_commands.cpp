/*
 * Turns each flash command into a short table of offset and data pairs and hands it to send, which
 * writes them to the chip in array order. The wrappers differ only in their tables and the
 * optional pause, and they return send's result. No mode is remembered here, so the caller must
 * pair flashUnlockBypass with flashUnlockBypassReset.
 */
#include "cart/flash_commands.h"

#include <chrono>
#include <thread>

#include "cart/settings.h"
#include "link/transfers.h"

namespace {

struct Cycle {
  unsigned int offset;
  unsigned char data;
};

template <size_t N>
bool send(const Cycle (&cycles)[N], unsigned char chip, unsigned int pauseMicros = 0) {
  bool ok = true;
  for (const Cycle& c : cycles) {
    // The write stands left of && so that it runs even when ok is already false; swapped, the
    // first failure would skip the cycles after it.
    ok = write_byte(c.offset, c.data, chip) && ok;
    if (pauseMicros) std::this_thread::sleep_for(std::chrono::microseconds(pauseMicros));
  }
  return ok;
}

}  // namespace

bool flashReset(unsigned char chip, unsigned int pauseMicros) {
  const Cycle cycles[] = {{ws1_addr, 0xAA}, {ws2_addr, 0x55}, {ws3_addr, 0xF0}};
  return send(cycles, chip, pauseMicros);
}

bool flashAutoselect(unsigned char chip) {
  const Cycle cycles[] = {{ws1_addr, 0xAA}, {ws2_addr, 0x55}, {ws3_addr, 0x90}};
  return send(cycles, chip);
}

bool flashChipErase(unsigned char chip) {
  const Cycle cycles[] = {{ws1_addr, 0xAA}, {ws2_addr, 0x55}, {ws3_addr, 0x80},
                          {ws1_addr, 0xAA}, {ws2_addr, 0x55}, {ws3_addr, 0x10}};
  return send(cycles, chip);
}

bool flashBlockErase(unsigned int blockOffset, unsigned char chip) {
  // The first five cycles match flashChipErase; only the last, sent to blockOffset, selects a
  // single block.
  const Cycle cycles[] = {{ws1_addr, 0xAA}, {ws2_addr, 0x55}, {ws3_addr, 0x80},
                          {ws1_addr, 0xAA}, {ws2_addr, 0x55}, {blockOffset, 0x30}};
  return send(cycles, chip);
}

bool flashByteProgram(unsigned int offset, unsigned char data, unsigned char chip) {
  const Cycle cycles[] = {{ws1_addr, 0xAA}, {ws2_addr, 0x55}, {ws3_addr, 0xA0}, {offset, data}};
  return send(cycles, chip);
}

bool flashUnlockBypass(unsigned char chip) {
  const Cycle cycles[] = {{ws1_addr, 0xAA}, {ws2_addr, 0x55}, {ws3_addr, 0x20}};
  return send(cycles, chip);
}

bool flashUnlockBypassProgram(unsigned int offset, unsigned char data, unsigned char chip) {
  // Two writes instead of flashByteProgram's four, as no unlock cycles are sent.
  const Cycle cycles[] = {{0, 0xA0}, {offset, data}};
  return send(cycles, chip);
}

bool flashUnlockBypassReset(unsigned char chip) {
  const Cycle cycles[] = {{0, 0x90}, {0, 0x00}};
  return send(cycles, chip);
}
