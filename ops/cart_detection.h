#pragma once
// Detection as the cartridge operations need it: an operation must not go on
// from a detection that did not hear every answer.

// Sets *totalMbit to 0 and runs detection. False when an exchange of the
// detection failed (detection has said so); *totalMbit is then 0.
// `reportSize` shows the size and ROM name also when the protection map is read.
bool detectCartForOperation(unsigned char* totalMbit, bool readProtection, bool verbose,
                            bool reportSize = false);
