#pragma once
// The write modes in which the linker programs whole requests: 64xN
// (Write_N a multiple of 64), 32-byte (Write_N 32) and N-byte (2 to 31).
#include "ops/flash_run.h"

enum class RequestKind { Packets64xN, Bytes32, BytesN };

// Sends the ROM from the run's offset up to its write length, `requestSize`
// bytes per request. True when it got there; false after a failed request or
// a Cancel (the caller reports the abort).
bool writeRequests(FlashRun& run, RequestKind kind, unsigned int requestSize);
