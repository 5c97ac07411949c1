#pragma once
// What a ROM image says about itself: its header, its checksums and whether
// it is a known good dump.
#include <string>

#include "ops/dump_identity.h"
#include "ops/frontend.h"

// After a backup: the file's header, checksums and verdict, the save blocks
// taken from the cartridge's own protection map (read again here). False
// when the file cannot be read back.
bool reportBackupImage(const std::string& path);

// The checksums of a file an operation compared, read in pieces (it may be
// any size). False, after a line, when it cannot be read.
bool reportFileSums(const std::string& path);

// Whether Flash ROM refuses a file without a licence string (the terminal
// front end, unless forced) or only warns (the GUI).
extern bool G_refuseUnlicensedRom;

// Before Flash ROM touches the cartridge: the file's header and checksums,
// and a warning or a refusal when it has no licence string. False when the
// flash must not go on.
bool reportRomBeforeFlash(const std::string& path);

// Identify: a ROM file chosen through the front end, judged without a
// cartridge (the save blocks of a game cartridge of its size). True when it
// is a known dump, played or not.
bool identifyRomFile(Frontend& fe);
