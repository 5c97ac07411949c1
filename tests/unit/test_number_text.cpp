// Typed numbers: hexadecimal only with a leading 0x/0X, strtol's rules, the
// low 32 bits of the result.
#include <gtest/gtest.h>

#include "ops/number_text.h"

namespace {

struct NumberCase {
  const char* text;
  unsigned int value;
};

TEST(NumberText, ReadsTypedTextAsTheDialogDoes) {
  const NumberCase cases[] = {
      {"0x1F", 31},
      {"0X1f", 31},
      {"31", 31},
      {"031", 31},  // decimal despite the leading zero
      {"0x", 0},
      {"", 0},
      {" 0x10", 0},  // a blank defeats the prefix: decimal, stops at the x
      {"  42", 42},
      {"-1", 0xFFFFFFFFu},
      {"-2", 0xFFFFFFFEu},
      {"4294967296", 0},
      {"4294967295", 0xFFFFFFFFu},
      {"12abc", 12},
      {"abc", 0},
      {"0x1G", 1},
      {"+7", 7},
      {"0xFFFFFFFFF", 0xFFFFFFFFu},  // nine digits: the low 32 bits
      {"0x100000041", 0x41},
      {"99999999999999999999", 0xFFFFFFFFu},  // beyond 64 bits: strtol's maximum
      {"-99999999999999999999", 0},           // and its minimum
  };
  for (const NumberCase& c : cases)
    EXPECT_EQ(parseNumberText(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, NoTextIsNoValue) { EXPECT_EQ(parseNumberText(nullptr), 0xFFFFFFFFu); }

}  // namespace
