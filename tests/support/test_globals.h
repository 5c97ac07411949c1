#pragma once
// The program's global state as a fresh start leaves it: the cartridge state,
// the settings, the clocks tests may replace and the known-dump lists parsed so
// far. Every fixture that runs operations calls it before and after each test.
void resetTestGlobals();
