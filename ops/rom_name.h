#pragma once
// The file name proposed for a backup, from the cartridge's ROM name.
#include <string>

#include "cart/cart_state.h"

// Of the 12 name bytes, trailing NULs and white space go (the first byte
// always stays); what is left up to its first NUL, followed by ".ngp".
std::string proposedBackupName(const char (&romName)[ROM_NAME_LENGTH + 1]);
