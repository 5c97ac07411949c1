#pragma once
// Names shown for chosen files and proposed for new ones, among them file
// names made from the cartridge's ROM name.
#include <string>

#include "cart/cart_state.h"

// The part of a path after its last '/', else after its last '\', else all of it.
const char* displayName(const char* path);

// Of the 12 name bytes, trailing NULs and white space go (the first byte
// always stays); what is left up to its first NUL.
std::string trimmedRomName(const char (&romName)[ROM_NAME_LENGTH + 1]);
// The trimmed name followed by ".ngp".
std::string proposedBackupName(const char (&romName)[ROM_NAME_LENGTH + 1]);
