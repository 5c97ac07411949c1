#pragma once
// The program's global state as a fresh start leaves it: the cartridge state,
// the settings and the clocks tests may replace. Every fixture that runs operations calls it
// before and after each test.
void resetTestGlobals();
