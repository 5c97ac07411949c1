#pragma once
// The number a user typed, in a number dialog or on the command line: every
// front end reads typed numbers the same way.

// The "no value" answer of a number dialog or front end: none was given, or
// the text was no number.
constexpr unsigned int NO_NUMBER = 0xFFFFFFFFu;

// Text starting with "0x" or "0X" is hexadecimal, any other text decimal,
// read as strtol reads it: leading blanks, a sign, then digits. A number
// needs at least one digit and nothing but spaces after its digits; other
// text gives false. `*value` is the whole value, sign and all, held at the
// limits of 64 bits; `text` must not be null.
bool readNumberText(const char* text, long long* value);
// The number dialog's result: the low 32 bits of the number. Null (the
// dialog was closed) and text that is no number give NO_NUMBER.
unsigned int parseNumberText(const char* text);
