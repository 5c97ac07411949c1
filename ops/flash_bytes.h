#pragma once
// The write modes that program one byte at a time with command cycles of
// their own (Write_N 1): the byte mode, which reads every byte back, and the
// turbo byte mode, which programs in the chips' unlock-bypass mode.
#include "ops/flash_run.h"

// Both return true when the write length was reached; false after a failed
// transfer, a byte that did not program or a Cancel (the caller reports the
// abort).
bool writeBytes(FlashRun& run);
// Leaves every chip it put into unlock-bypass mode on every way out.
bool writeTurboBytes(FlashRun& run);
