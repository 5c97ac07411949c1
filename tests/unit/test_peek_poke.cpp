// Read Byte and Write Byte against plain memory behind the linker, so that
// every bus cycle and every stored byte can be seen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/packets.h"
#include "ops/peek_poke.h"
#include "support/scripted_frontend.h"
#include "unit/link_fixture.h"

namespace {

using sim::BusCycle;

// Recording is on before each test body runs, so a test can compare the exact list of bus cycles
// an operation caused, not just the memory it left.
class ByteOps : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    bus.record(true);
  }
  // Answers are queued before the operation runs and used up in order; with none left, a number
  // prompt acts as a closed dialog.
  ScriptedFrontend fe;
};

// An address covers both chips: below 0x200000 it is chip 0, and from there on chip 1 with
// 0x200000 taken off, so 0x3FFFFF is chip 1, offset 0x1FFFFF.
struct ReadCase {
  unsigned int address;
  unsigned char chip;
  unsigned int offset;
  unsigned char stored;
  std::string line;
};

// The rows sit on the edges of the printable range: 0x20 and 0x7E appear as themselves, while
// 0x00, 0x7F and everything tried from 0x80 up appear as a dot.
TEST_F(ByteOps, ReadByteReadsTheChipOffsetAndShowsTheByte) {
  const ReadCase cases[] = {
      {0x24, 0, 0x24, 'V', "Byte at address 0x00000024 is 0x56 'V'"},
      {0x200000, 1, 0, 0x41, "Byte at address 0x00200000 is 0x41 'A'"},
      {0x3FFFFF, 1, 0x1FFFFF, 0x20, "Byte at address 0x003fffff is 0x20 ' '"},
      {0x1FFFFF, 0, 0x1FFFFF, 0x7E, "Byte at address 0x001fffff is 0x7e '~'"},
      {0x10, 0, 0x10, 0x7F, "Byte at address 0x00000010 is 0x7f '.'"},
      {0x11, 0, 0x11, 0x80, "Byte at address 0x00000011 is 0x80 '.'"},
      {0x12, 0, 0x12, 0xFF, "Byte at address 0x00000012 is 0xff '.'"},
      {0x13, 0, 0x13, 0x00, "Byte at address 0x00000013 is 0x00 '.'"},
  };
  for (const ReadCase& c : cases) {
    bus.memory(c.chip)[c.offset] = c.stored;
    bus.clearCycles();
    log.clear();
    fe.answerNumber(c.address);
    EXPECT_EQ(peekByte(fe), Outcome::Done);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    // Exactly one cycle, a read (the leading false), so a peek neither writes to the chip nor
    // reads it twice.
    EXPECT_EQ(bus.cycles(), (std::vector<BusCycle>{{false, c.chip, c.offset, c.stored}}));
  }
  // The frontend is kept across the loop, so its prompts add up to one per case.
  EXPECT_EQ(fe.prompts(), std::vector<std::string>(std::size(cases), "Enter address"));
}

TEST_F(ByteOps, ReadByteRefusesAddressesBeyondTheCartridge) {
  // 0x400000 is the first address past two chips of 0x200000 bytes. A closed dialog gives
  // NO_NUMBER, 0xFFFFFFFF, which the same range check turns away.
  const std::pair<bool, std::string> cases[] = {
      {true, "Invalid address 0x400000"},     // answered 0x400000
      {false, "Invalid address 0xffffffff"},  // dialog closed
  };
  for (const auto& c : cases) {
    log.clear();
    if (c.first) fe.answerNumber(0x400000);
    EXPECT_EQ(peekByte(fe), Outcome::Failed);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.second});
  }
  // Counted over both cases: the address is refused before a read command goes out.
  EXPECT_EQ(linker.commands(OP_READ), 0);
}

// A failed read has no byte to show: the 0 it yields is not the cartridge's.
TEST_F(ByteOps, AFailedReadShowsNoByte) {
  // A real byte is stored so that a line wrongly showing 0x00 could not pass for a correct read.
  bus.memory(0)[0x24] = 'V';
  linker.addFault({sim::FaultKind::ShortReply, OP_READ, 0, 1, 10, 0});
  fe.answerNumber(0x24);
  EXPECT_EQ(peekByte(fe), Outcome::Failed);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Timeout waiting for reply (addr=0x24)"}));
}

// value is what the user enters and sent is what reaches the chip: its low 8 bits, so 0x1FF goes
// out as 0xFF while the log line keeps 0x1ff.
struct WriteCase {
  unsigned int address, value;
  unsigned char chip;
  unsigned int offset;
  unsigned char sent;
  std::string line;
};

TEST_F(ByteOps, WriteByteSendsTheLowByteToTheChipOffset) {
  const WriteCase cases[] = {
      {0x10, 0x41, 0, 0x10, 0x41, "Writing 0x41 'A' to address 0x00000010"},
      {0x200005, 0x1FF, 1, 5, 0xFF, "Writing 0x1ff '.' to address 0x00200005"},
      {0x3FFFFF, 0x20, 1, 0x1FFFFF, 0x20, "Writing 0x20 ' ' to address 0x003fffff"},
      {0, 0x7E, 0, 0, 0x7E, "Writing 0x7e '~' to address 0x00000000"},
      {1, 0x7F, 0, 1, 0x7F, "Writing 0x7f '.' to address 0x00000001"},
      {2, 0x80, 0, 2, 0x80, "Writing 0x80 '.' to address 0x00000002"},
      {3, 0xFF, 0, 3, 0xFF, "Writing 0xff '.' to address 0x00000003"},
      // Above 0xFF nothing is shown, even when the low byte is printable.
      {4, 0x141, 0, 4, 0x41, "Writing 0x141 '.' to address 0x00000004"},
  };
  for (const WriteCase& c : cases) {
    bus.clearCycles();
    log.clear();
    fe.answerNumber(c.address);
    // The order matters: pokeByte() asks for the address first, then the value.
    fe.answerNumber(c.value);
    EXPECT_EQ(pokeByte(fe), Outcome::Done);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(bus.cycles(), (std::vector<BusCycle>{{true, c.chip, c.offset, c.sent}}));
  }
}

// A bad address ends the run before the value is asked for. A missing value must be caught before
// it is cut to a byte, or NO_NUMBER would be written as 0xFF.
TEST_F(ByteOps, WriteByteWritesNothingWithoutAnAddressOrAValue) {
  struct Case {
    std::vector<unsigned int> answers;
    std::vector<std::string> prompts, lines;
  };
  const Case cases[] = {
      {{0x400000}, {"Enter address"}, {"Invalid address 0x400000"}},
      {{}, {"Enter address"}, {"Invalid address 0xffffffff"}},
      {{0x10, NO_NUMBER}, {"Enter address", "Enter byte value"}, {"Invalid byte value"}},
      {{0x10}, {"Enter address", "Enter byte value"}, {"Invalid byte value"}},  // closed
  };
  for (const Case& c : cases) {
    // A new frontend for each case, so prompts and unused answers do not carry over.
    ScriptedFrontend script;
    for (unsigned int n : c.answers) script.answerNumber(n);
    log.clear();
    EXPECT_EQ(pokeByte(script), Outcome::Failed);
    EXPECT_EQ(script.prompts(), c.prompts);
    EXPECT_EQ(log.lines(), c.lines);
  }
  EXPECT_EQ(linker.commands(OP_WRITE), 0);
}

// The line is logged before the write is sent, so it stands even when the write fails; the outcome
// and the second line tell of the failure.
TEST_F(ByteOps, AFailedWriteIsReportedAfterTheLine) {
  linker.addFault({sim::FaultKind::FailResult, OP_WRITE, 0, 1, 0, 0});
  fe.answerNumber(0x10);
  fe.answerNumber(0x41);
  EXPECT_EQ(pokeByte(fe), Outcome::Failed);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Writing 0x41 'A' to address 0x00000010",
                                                   "write_byte: result = 0x10"}));
}

}  // namespace
