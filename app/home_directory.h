#pragma once
// The user's home directory, where the run starts so that the file choosers
// open there.
#include "platform/folders.h"

// Goes there; logs "Could not change to home directory." when no lookup
// knows it. A failing change is not reported: the run stays where it started.
void changeToHomeDirectory(const HomeLookups& lookups = systemHomeLookups());
