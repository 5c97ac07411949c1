#pragma once
// Cartridge detection: identifies each chip, sizes it, optionally reads its
// block protection, and reads the ROM name. Rebuilds the CartState globals.

// `totalMbit` receives the sum of both chips' sizes when a chip answers and is
// left alone otherwise. Each non-null ID pointer receives the matching code
// of every answering chip in turn (the last one's stays) and the codes are
// printed. With `readProtection` the protection map is read (printed when
// `verbose`), and the size line and the ROM name are skipped unless
// `reportSize` asks for them as well.
// Returns -1 when no chip answers, else the total size in Mbit.
// When an exchange fails, detection stops there, logs that it failed, prints
// nothing made from the failed read, leaves the state of "no cartridge"
// (sizes 0, every block protected, no ROM name), does not touch `totalMbit`
// and returns CART_DETECTION_FAILED.
constexpr int CART_DETECTION_FAILED = -2;
int checkCart(unsigned char* totalMbit, unsigned char* manufID, unsigned char* deviceID,
              unsigned char* factoryProt, bool readProtection, bool verbose,
              bool reportSize = false);

// On: every detection reports the cartridge as Cart Info does, each chip's
// codes, the size and the ROM name, whatever its caller asked to see (the
// protection map, when read, stays as asked). The command line runs one
// detection per command, the operation's own, and shows the cartridge by it.
void reportEveryDetection(bool on);
// Reads the 12-character ROM name from chip 0 into G_cartRomName, for an
// operation whose quiet detection skipped it. False when a read failed: the
// name is then left as it was.
bool readRomName();
