#pragma once
// Save Convert: a save file of one layout (ours or an emulator's) written
// into another, for carrying a save between the cartridge and an emulator.
// No cartridge is involved.
#include "ops/frontend.h"

// Asks for the file to convert, then the file to write; the layout to write
// and the base ROM come in the options. Done only once every byte of the save
// is in the new file, which is written whole or not at all and never over the
// file read or the ROM.
Outcome convertSaveGame(Frontend& fe, const OperationOptions& options);
