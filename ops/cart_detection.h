#pragma once
// Detection as the cartridge operations need it: a byte read that fails reads
// as 0, which detection would take for a chip of 16 Mbit or an unprotected
// block. An operation must not go on from state made up that way.

// Sets *totalMbit to 0 and runs detection. False, after a line of its own,
// when any exchange of the detection failed; *totalMbit is then not to be used.
bool detectCartForOperation(unsigned char* totalMbit, bool readProtection, bool verbose);
