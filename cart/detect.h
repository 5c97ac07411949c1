#pragma once
// Cartridge detection: identifies each chip, sizes it, optionally reads its
// block protection, and reads the ROM name. Rebuilds the CartState globals.

// What a detection logs of the cartridge besides the protection map.
enum class CartReport {
  // The codes of each chip for the ID outputs given; the size and the ROM
  // name unless the protection map is read.
  AsAsked,
  // As asked, and the size and the ROM name also with the protection map.
  SizeAndName,
  // As Cart Info does, whatever the outputs: each chip's codes, the size and
  // the ROM name. The command line shows the cartridge by the one detection
  // of each command, the operation's own where it has one.
  WholeCart,
};

// `totalMbit` receives the sum of both chips' sizes when a chip answers and is
// left alone otherwise. Each non-null ID pointer receives the matching code
// of every answering chip in turn (the last one's stays) and the codes are
// printed. With `readProtection` the protection map is read (printed when
// `verbose`). `report` says what else is printed.
// Returns -1 when no chip answers, else the total size in Mbit.
// When an exchange fails, detection stops there, logs that it failed, prints
// nothing made from the failed read, leaves the state of "no cartridge"
// (sizes 0, every block protected, no ROM name), does not touch `totalMbit`
// and returns CART_DETECTION_FAILED.
constexpr int CART_DETECTION_FAILED = -2;
int checkCart(unsigned char* totalMbit, unsigned char* manufID, unsigned char* deviceID,
              unsigned char* factoryProt, bool readProtection, bool verbose,
              CartReport report = CartReport::AsAsked);

// Reads the 12-character ROM name from chip 0 into G_cartRomName, for an
// operation whose quiet detection skipped it. False when a read failed: the
// name is then left as it was.
bool readRomName();
