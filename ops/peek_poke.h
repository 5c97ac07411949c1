#pragma once
// Read Byte and Write Byte: one byte at any cartridge address, by hand. A
// write is one bare bus cycle, no unlock cycles added: on a flash chip it is
// one step of a command sequence, not a programmed byte.
#include "ops/frontend.h"

// False when no valid address was given; otherwise the byte is logged (0x00
// after a failed read, which the transfer has already reported).
bool readByteOp(Frontend& fe);
// True when the write was sent and acknowledged.
bool writeByteOp(Frontend& fe);

// The character a log line shows for a value: itself when printable in the
// C locale (0x20 to 0x7E), otherwise '.'.
char shownChar(unsigned int value);
