#pragma once
// Reading a stretch of the cartridge in the largest read requests, under the
// progress window: what Backup ROM copies and Flash ROM and Write Savegame
// read back and compare.
#include <functional>

#include "ops/frontend.h"

// What a read does with each request's ROM_READ_BYTES bytes, read from ROM
// offset `offset`; false stops the read.
using TakeRequest = std::function<bool(unsigned int offset, const unsigned char* bytes)>;

// Reads ROM offsets `from` to `to` request by request, handing each to
// `take`; `from` is a multiple of ROM_READ_BYTES, and the last request may
// reach past `to` (never past the flash when `to` is within it). True when
// every request was read and taken; false after a transfer failure (logged),
// a refusal of `take`, or when the user cancelled before the end. The bar
// counts on from `shownBefore`, the bytes of the phase read before this
// stretch.
bool readCart(Frontend& fe, unsigned int from, unsigned int to, const TakeRequest& take,
              unsigned long shownBefore = 0);

// Compares the bytes of a request read from ROM offset `offset` with `want`,
// which holds ROM offsets `from` to `to`, where the two overlap. False at the
// first byte that differs, after the line naming its address and both bytes.
bool requestMatches(const unsigned char* want, unsigned int from, unsigned int to,
                    unsigned int offset, const unsigned char* bytes);
