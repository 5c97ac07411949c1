/*
 * Replaces bytes one for one in a copy, so the length stays.
 */
#include "cart/printable_text.h"

#include <cctype>

std::string printableText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (!std::isprint(static_cast<unsigned char>(c))) c = '.';
  return out;
}
