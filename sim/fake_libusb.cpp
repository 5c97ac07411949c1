// Placeholder until the stand-in lands.
#include "sim/fake_libusb.h"
