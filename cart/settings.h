#pragma once
// The run's settings: changed only through the Preferences window, never stored.

extern unsigned char G_unlockBypassMode;  // Turbo Mode: 0 off, 1 on, 255 auto
extern unsigned int write_N;              // bytes per flash write request
extern int skipChip;                      // -1 both chips, 0 or 1 the chip left alone
extern const unsigned int ws1_addr;       // first unlock cycle
extern const unsigned int ws2_addr;       // second unlock cycle
extern const unsigned int ws3_addr;       // command cycle

constexpr unsigned char TURBO_OFF = 0;
constexpr unsigned char TURBO_ON = 1;
constexpr unsigned char TURBO_AUTO = 255;

// Back to the values every run starts with (for tests).
void resetSettings();
