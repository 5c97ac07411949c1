#pragma once
// Whether this run programs through the flash chips' unlock-bypass mode,
// taken from the Turbo Mode setting and the cartridge detection just made.

// Logs the notice that goes with the decision; returns the Turbo flag (0 or 1)
// that every flash write request of the run carries.
unsigned char decideTurboMode();
