#include "app/startup_detection.h"

// Detection is not wired in yet: start-up reports no cartridge.
void detectCartAtStartup() {}
