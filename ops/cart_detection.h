#pragma once
// Detection as the cartridge operations need it: an operation must not go on
// from a detection that did not hear every answer.
#include "cart/detect.h"
#include "ops/frontend.h"

// Sets *totalMbit to 0 and runs detection, showing what `report` asks or, on
// a front end that shows the cartridge at every detection, the whole
// cartridge. False when an exchange of the detection failed (detection has
// said so); *totalMbit is then 0.
bool detectCartForOperation(const Frontend& fe, unsigned char* totalMbit, bool readProtection,
                            bool verbose, CartReport report = CartReport::AsAsked);
