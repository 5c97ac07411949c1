#pragma once
// Cart Info: each chip's identification, the total size, the ROM name, and
// what the cartridge's header says.

void cartInfo();
