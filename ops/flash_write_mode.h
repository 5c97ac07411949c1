#pragma once
// Which kind of request the Write_N setting and the Turbo flag select for
// Flash ROM's write phase, and running it.
#include "ops/flash_run.h"

enum class WriteMode { TurboByte, Packets64xN, Bytes32, BytesN, Byte, Invalid };

WriteMode chooseWriteMode(unsigned int writeN, unsigned char turbo);

// Writes from the run's offset to its write length in the given (valid)
// mode; true when it got there (see writeRequests, writeBytes).
bool runWriteMode(FlashRun& run, WriteMode mode, unsigned int writeN);
