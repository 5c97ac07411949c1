#include "ops/peek_poke.h"

#include <cctype>

#include "link/chip_address.h"
#include "link/log.h"
#include "link/transfers.h"

namespace {

// Asks for an address; false (after the log line) when it is not one.
bool askAddress(Frontend& fe, unsigned int* address) {
  *address = fe.askNumber("Enter address");
  if (*address > LAST_CART_ADDRESS) {
    printWindow("Invalid address %#x", *address);
    return false;
  }
  return true;
}

// The character a log line shows for a value: itself when printable in the
// C locale (0x20 to 0x7E), otherwise '.'.
char shownChar(unsigned int value) {
  // Values from 0x80 up are tested here rather than by isprint, so that the
  // answer stays the C locale's whatever locale a toolkit may have set.
  return value < 0x80 && std::isprint(static_cast<int>(value)) ? static_cast<char>(value) : '.';
}

}  // namespace

Outcome peekByte(Frontend& fe, const OperationOptions&) {
  unsigned int address = 0;
  if (!askAddress(fe, &address)) return Outcome::Failed;
  const unsigned long failures = transferFailures();
  const unsigned char byte = read_byte(chipOffsetOf(address), chipOfAddress(address));
  if (transferFailures() != failures)
    return Outcome::Failed;  // a failed read yields no byte to show
  printWindow("Byte at address 0x%08x is 0x%02x '%c'", address, byte, shownChar(byte));
  return Outcome::Done;
}

Outcome pokeByte(Frontend& fe, const OperationOptions&) {
  unsigned int address = 0;
  if (!askAddress(fe, &address)) return Outcome::Failed;
  const unsigned int value = fe.askNumber("Enter byte value");
  if (value == NO_NUMBER) {
    printWindow("Invalid byte value");
    return Outcome::Failed;
  }
  printWindow("Writing 0x%02x '%c' to address 0x%08x", value, shownChar(value), address);
  return doneIf(write_byte(chipOffsetOf(address), static_cast<unsigned char>(value & 0xFF),
                           chipOfAddress(address)));
}
