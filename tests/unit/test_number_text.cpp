// Typed numbers: hexadecimal only with a leading 0x/0X, strtol's rules, the
// low 32 bits of the result for the dialog; text that is no number is
// refused by both front ends.
#include <gtest/gtest.h>

#include "ops/number_text.h"

namespace {

struct NumberCase {
  const char* text;
  long long value;      // the whole value the command line judges
  unsigned int dialog;  // the dialog's result
};

TEST(NumberText, ReadsNumbers) {
  const NumberCase cases[] = {
      {"0x1F", 31, 31},
      {"0X1f", 31, 31},
      {"31", 31, 31},
      {"16", 16, 16},
      {"0x10", 16, 16},
      {"031", 31, 31},  // decimal despite the leading zero
      {"  42", 42, 42},
      {" 12", 12, 12},
      {"12 ", 12, 12},
      {"0x10  ", 16, 16},
      {"\t7", 7, 7},  // leading white space as strtol skips it
      {"+7", 7, 7},
      {"-1", -1, NO_NUMBER},  // the same as no value, for the dialog's callers
      {"-2", -2, 0xFFFFFFFEu},
      {"4294967296", 0x100000000, 0},
      {"4294967295", 0xFFFFFFFF, 0xFFFFFFFFu},
      {"0xFFFFFFFFF", 0xFFFFFFFFF, 0xFFFFFFFFu},  // nine digits: the low 32 bits
      {"0x100000041", 0x100000041, 0x41},
      // Beyond 64 bits: strtol's maximum and minimum.
      {"99999999999999999999", 0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFu},
      {"-99999999999999999999", -0x7FFFFFFFFFFFFFFF - 1, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    long long value = 0;
    EXPECT_TRUE(readNumberText(c.text, &value));
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(parseNumberText(c.text), c.dialog);
  }
}

// No digits, or something other than spaces after them. " 0x10": a blank
// defeats the prefix, so it reads as decimal 0 followed by x10.
TEST(NumberText, RefusesTextThatIsNoNumber) {
  const char* const cases[] = {"",      " ",     "abc",  "0x",    "0X",   "0xzz", "0x24junk",
                               "12abc", "0x1G",  "1 2",  "12\t",  "-",    "+",    "0x-5",
                               "0x 5",  "0x0x5", "12\n", "1,000", " 0x10"};
  for (const char* text : cases) {
    SCOPED_TRACE(testing::Message() << '"' << text << '"');
    long long value = 0;
    EXPECT_FALSE(readNumberText(text, &value));
    EXPECT_EQ(parseNumberText(text), NO_NUMBER);
  }
}

TEST(NumberText, NoTextIsNoValue) { EXPECT_EQ(parseNumberText(nullptr), NO_NUMBER); }

}  // namespace
