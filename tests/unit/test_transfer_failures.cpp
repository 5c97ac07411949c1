// The count of failed exchanges, which lets callers notice a byte read that
// failed (it reads as 0).
#include <gtest/gtest.h>

#include <functional>

#include "link/packets.h"
#include "link/transfers.h"
#include "unit/link_fixture.h"

namespace {

using TransferFailuresTest = LinkFixture;

// Runs each row twice, first clean and then with one fault planted, so a count that first stays
// put and then grows by one is down to the failed exchange. The calls that move two packets must
// also add one, not one per packet.
TEST_F(TransferFailuresTest, EveryTransferCountsItsFailuresOnly) {
  unsigned char data[64 * 2] = {};
  const struct {
    const char* name;
    int opcode;
    sim::FaultKind kind;
    std::function<void()> call;
  } cases[] = {
      {"write_byte", OP_WRITE, sim::FaultKind::Silence, [] { write_byte(0x10, 0x5A, 0); }},
      {"read_byte, no reply", OP_READ, sim::FaultKind::Silence, [] { read_byte(0x10, 0); }},
      {"read_byte, failure reply", OP_READ, sim::FaultKind::FailResult, [] { read_byte(0x10, 1); }},
      {"read_64_bytes", OP_READ64XN, sim::FaultKind::Silence, [] { read_64_bytes(0x40, 0); }},
      {"read_64xN_bytes", OP_READ64XN, sim::FaultKind::Silence,
       [&data] { read_64xN_bytes(data, 0x80, 0, 2); }},
      {"flash_write_32_bytes", OP_FLASH_WRITE_32, sim::FaultKind::Silence,
       [&data] { flash_write_32_bytes(0x100, data, 0, 0); }},
      {"flash_write_N_bytes", OP_FLASH_WRITE_N, sim::FaultKind::Silence,
       [&data] { flash_write_N_bytes(0x200, data, 0, 7, 0); }},
      {"flash_write_64xN_bytes", OP_FLASH_WRITE64XN, sim::FaultKind::Silence,
       [&data] { flash_write_64xN_bytes(0x300, data, 1, 2, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The count carries on growing from row to row, so each row measures from its own starting
    // value.
    const unsigned long before = transferFailures();
    c.call();
    EXPECT_EQ(transferFailures(), before);
    linker.addFault({c.kind, c.opcode, 0, 1});
    c.call();
    EXPECT_EQ(transferFailures(), before + 1);
    // Some rows share an opcode, as both 64-byte reads use OP_READ64XN, so a fault left in place
    // could spoil the next row's clean call.
    linker.clearFaults();
  }
}

}  // namespace
