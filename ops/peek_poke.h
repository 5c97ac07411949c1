#pragma once
// Read Byte and Write Byte: one byte at any cartridge address, by hand. A
// write is one bare bus cycle, no unlock cycles added: on a flash chip it is
// one step of a command sequence, not a programmed byte.
#include "ops/frontend.h"

// Failed when no valid address was given, or when the read failed (the
// transfer has reported it, and the 0 it yields is no byte to show);
// otherwise the byte is logged.
Outcome peekByte(Frontend& fe, const OperationOptions& options = {});
// Done when the write was sent and acknowledged.
Outcome pokeByte(Frontend& fe, const OperationOptions& options = {});
