#pragma once
// The table of the cartridge operations: the name the command line knows each
// by, what it asks of its front end, whether it detects the cartridge itself,
// and the function that runs it. The GUI's buttons and the command line both
// run the operations from here.
#include <string>
#include <vector>

#include "ops/frontend.h"

enum class OperationId {
  Info,
  Protect,
  Backup,
  Verify,
  Flash,
  SaveBackup,
  SaveRestore,
  Peek,
  Poke,
  Identify,
  SaveConvert,
  Doctor
};

// What the operation asks of its front end, in this order.
enum class Asks {
  Nothing,
  FileToRead,
  FileToWrite,
  Address,
  AddressAndValue,
  FileToReadThenFileToWrite
};

enum class CartUse {
  OwnDetection,      // detects the cartridge before it starts
  StartupDetection,  // goes by what start-up's detection found
  None,              // works on a file alone, without the linker
  OwnConnection,     // opens and closes the linker itself: the check-up, which checks that
};

struct Operation {
  OperationId id;
  const char* name;     // the command line's command
  const char* summary;  // one line (or two, split by '\n') for the command line's usage
  Asks asks;
  CartUse cart;
  Outcome (*run)(Frontend& fe, const OperationOptions& options);
};

// Every operation, in the order of OperationId.
const std::vector<Operation>& operations();
const Operation& operation(OperationId id);
// Null when no operation has that name.
const Operation* findOperation(const std::string& name);

// Runs the operation as both front ends do: the run's packet trace, when
// one is recorded, marks where it begins and how it ended.
Outcome runOperation(OperationId id, Frontend& fe, const OperationOptions& options);

// Whether the operation is Done only once it has read the cartridge back and
// found it as it should be (Flash ROM unless told not to read back, and Write
// Savegame): a transfer that failed on the way, and was logged, then changed
// nothing of the result.
bool doneProvesCart(OperationId id, const OperationOptions& options);
