/*
 * Writes to the log through printWindow and reads the browser back. One test fills it to its cap
 * of 2000 lines and goes past it twice, checking which entry is dropped and that the newest stays
 * visible; the other checks that each call makes one entry with its text intact.
 */
#include <FL/Fl.H>

#include <string>

#include "gui/gui_harness.h"
#include "gui/main_window_fixture.h"

namespace {

using LogBrowserTest = MainWindowTest;

TEST_F(LogBrowserTest, TheLineAfterTheCapDropsTheOldestAndStaysInView) {
  for (int i = 1; i <= 2000; ++i) printWindow("line %d", i);
  ASSERT_EQ(text_browser->size(), 2000);
  EXPECT_EQ(std::string(text_browser->text(1)), "line 1");

  printWindow("line %d", 2001);
  ASSERT_EQ(text_browser->size(), 2000);
  EXPECT_EQ(std::string(text_browser->text(1)), "line 2");
  EXPECT_EQ(std::string(text_browser->text(2000)), "line 2001");

  printWindow("line %d", 2002);
  EXPECT_EQ(text_browser->size(), 2000);
  EXPECT_EQ(std::string(text_browser->text(1)), "line 3");
  Fl::check();  // the view follows once the toolkit draws
  EXPECT_TRUE(text_browser->displayed(2000));
  EXPECT_FALSE(text_browser->displayed(1));
}

TEST_F(LogBrowserTest, EachCallIsOneEntryStoredUnchanged) {
  const std::string longLine = std::string(4999, 'x') + "!";
  printWindow("");
  printWindow("Checking for the linker and the cart..\n");
  printWindow("%s", longLine.c_str());
  printWindow("Error: LIBUSB_ERROR_OTHER\nOther error.");
  // The doubled percent sign is consumed by the formatting, while @b, a format code to Fl_Browser,
  // must remain in the stored text.
  printWindow("%d%% of %s", 50, "@b");
  EXPECT_EQ(gui::browserLines(text_browser),
            (std::vector<std::string>{"", "Checking for the linker and the cart..\n", longLine,
                                      "Error: LIBUSB_ERROR_OTHER\nOther error.", "50% of @b"}));
}

}  // namespace
