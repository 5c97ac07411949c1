// The buttons that need no file: Cart Info, Protected Blocks, Read Byte and
// Write Byte (through the number dialog).
#include "gui/number_dialog_driver.h"
#include "gui/operation_fixture.h"
#include "link/packets.h"

namespace {

TEST_F(OperationTest, CartInfoLogsTheDetection) {
  startWith("official-2x16m");
  gui::click(getInfos_button);
  const std::vector<std::string> expected = {
      "Chip #0 info:",
      "  ManufID  = 0x98",
      "  DeviceID = 0x2F",
      "  FactoryProt = 0x81",
      "Chip #1 info:",
      "  ManufID  = 0x98",
      "  DeviceID = 0x2F",
      "  FactoryProt = 0x81",
      "32mbit cart detected.",
      "ROM name: 'VANTERRA DEM'",
      "Header: licence string 'COPYRIGHT BY SNK CORPORATION'",
      "Header: game ID NEOP9999, version 0, colour, title 'VANTERRA DEM'"};
  EXPECT_EQ(newLines(), expected);
}

TEST_F(OperationTest, ProtectedBlocksLogsTheMap) {
  startWith("official-4m");
  gui::click(protectedBlocks_button);
  const std::vector<std::string> lines = newLines();
  ASSERT_EQ(lines.size(), 12u);  // a heading and the 11 blocks of a 4 Mbit chip
  EXPECT_EQ(lines[0], "Chip #0 block protection:");
  EXPECT_EQ(lines[1], " Block 00 (0x000000) Protected");
  EXPECT_EQ(lines[7], " Block 06 (0x060000) Unprotected");
  EXPECT_EQ(lines[11], " Block 10 (0x07C000) Protected");
}

TEST_F(OperationTest, ReadByteAsksForTheAddress) {
  startWith("official-4m");
  gui::Script script;
  script.waitFor([] { return gui::numberDialogOpen("Enter address"); }).act([] {
    gui::answerNumber("0x24");
  });
  press(readByte_button, script);
  EXPECT_EQ(newLines(), std::vector<std::string>{"Byte at address 0x00000024 is 0x56 'V'"});
}

TEST_F(OperationTest, WriteByteAsksForAddressThenValue) {
  startWith("official-4m");
  const long writesBefore = linker_->commands(OP_WRITE);
  gui::Script script;
  script.waitFor([] { return gui::numberDialogOpen("Enter address"); })
      .act([] { gui::answerNumber("16"); })
      .waitFor([] { return gui::numberDialogOpen("Enter byte value"); })
      .act([] { gui::answerNumber("0x41"); });
  press(writeByte_button, script);
  EXPECT_EQ(newLines(), std::vector<std::string>{"Writing 0x41 'A' to address 0x00000010"});
  EXPECT_EQ(linker_->commands(OP_WRITE), writesBefore + 1);
}

// A closed address dialog is no address, and no value is asked for.
TEST_F(OperationTest, ClosedAddressDialogEndsWriteByte) {
  startWith("official-4m");
  const long writesBefore = linker_->commands(OP_WRITE);
  bool valueAsked = false;
  gui::Script script;
  script.waitFor([] { return gui::numberDialogOpen("Enter address"); })
      .act([] { gui::requestClose(input_window); })
      .then([&] {
        // Watches to the end; a value dialog is noted and closed.
        if (gui::numberDialogOpen("Enter byte value")) {
          valueAsked = true;
          gui::requestClose(input_window);
        }
        return false;
      });
  script.start();
  gui::click(writeByte_button);
  EXPECT_FALSE(script.timedOut());
  EXPECT_FALSE(valueAsked);
  EXPECT_EQ(newLines(), std::vector<std::string>{"Invalid address 0xffffffff"});
  EXPECT_EQ(linker_->commands(OP_WRITE), writesBefore);
}

// Text that is no number ends Read Byte and Write Byte as a closed dialog
// does: its one line, and nothing is read or written.
TEST_F(OperationTest, TextThatIsNoNumberEndsTheByteOperations) {
  struct Case {
    const char* name;
    Fl_Button* const* button;
    const char* address;
    const char* value;  // typed into the value dialog; null: it must not be asked
    const char* line;
  };
  const Case cases[] = {
      {"Write Byte, value", &writeByte_button, "0x10", "0xzz", "Invalid byte value"},
      {"Write Byte, address", &writeByte_button, "0xzz", nullptr, "Invalid address 0xffffffff"},
      {"Read Byte", &readByte_button, "0x24junk", nullptr, "Invalid address 0xffffffff"},
  };
  startWith("official-4m");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forgetLog();
    const long readsBefore = linker_->commands(OP_READ);
    const long writesBefore = linker_->commands(OP_WRITE);
    int valueDialogs = 0;
    bool valueDialogShown = false;
    gui::Script script;
    script.waitFor([] { return gui::numberDialogOpen("Enter address"); })
        .act([&] { gui::answerNumber(c.address); })
        .then([&] {
          // Watches to the end: each time the value dialog opens it is
          // counted once (an answered one may still show for a tick), and
          // answered only the first time.
          const bool shown = gui::numberDialogOpen("Enter byte value");
          if (shown && !valueDialogShown) {
            if (++valueDialogs == 1 && c.value) {
              gui::answerNumber(c.value);
            } else {
              gui::requestClose(input_window);
            }
          }
          valueDialogShown = shown;
          return false;
        });
    script.start();
    gui::click(*c.button);
    EXPECT_FALSE(script.timedOut());
    EXPECT_EQ(valueDialogs, c.value ? 1 : 0);
    EXPECT_EQ(newLines(), std::vector<std::string>{c.line});
    EXPECT_EQ(linker_->commands(OP_READ), readsBefore);
    EXPECT_EQ(linker_->commands(OP_WRITE), writesBefore);
  }
}

}  // namespace
