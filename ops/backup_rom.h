#pragma once
// Backup ROM: copies the whole cartridge, chip 0 then chip 1, into a file the
// user chooses. A backup that did not complete is deleted, and an older file
// of the chosen name stays as it was. The terminal may ask for the cartridge
// to be read more than once, to catch reads that are not reliable.
#include "ops/frontend.h"

// Reads beyond the first that a backup may compare with it.
constexpr unsigned int BACKUP_MOST_PASSES = 9;

// Done only when every byte reached the file and the user did not cancel.
// The cartridge is read `options.passes` times (1 to BACKUP_MOST_PASSES):
// every read after the first is compared with it, and the first difference
// fails the backup, naming its address, with no file kept. The report on
// the file compares it with the user's own lists of known dumps too. With
// `options.reportProgram` set, a dump report goes beside the file.
Outcome backupRom(Frontend& fe, const OperationOptions& options = {});
