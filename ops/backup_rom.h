#pragma once
// Backup ROM: copies the whole cartridge, chip 0 then chip 1, into a file the
// user chooses. A backup that did not complete is deleted, and an older file
// of the chosen name stays as it was.
#include "ops/frontend.h"

// True only when every byte reached the file and the user did not cancel.
bool backupRom(Frontend& fe);
