#pragma once
// The number a user typed into a number dialog: every front end reads typed
// numbers the same way.

// Text starting with "0x" or "0X" is hexadecimal, any other text decimal,
// read as strtol reads it (leading blanks, a sign, digits up to the first
// non-digit; no digit gives 0). The result is the low 32 bits. Null (the
// dialog was closed) gives 0xFFFFFFFF, the "no value" answer.
unsigned int parseNumberText(const char* text);
// The whole value read by those rules, sign and all, held at the limits of
// 64 bits; `text` must not be null.
long long numberTextValue(const char* text);
