#pragma once
// Cartridge detection run once at start-up, verbose, so that the log shows
// the inserted cartridge.
void detectCartAtStartup();
