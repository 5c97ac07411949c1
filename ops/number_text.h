#pragma once
// The number a user typed, in a number dialog or on the command line: every
// front end reads typed numbers the same way.

// Text starting with "0x" or "0X" is hexadecimal, any other text decimal,
// read as strtol reads it: leading blanks, a sign, then digits. A number
// needs at least one digit and nothing but spaces after its digits; other
// text gives false. `*value` is the whole value, sign and all, held at the
// limits of 64 bits; `text` must not be null.
bool readNumberText(const char* text, long long* value);
// The number dialog's result: the low 32 bits of the number. Null (the
// dialog was closed) and text that is no number give 0xFFFFFFFF, the
// "no value" answer.
unsigned int parseNumberText(const char* text);
