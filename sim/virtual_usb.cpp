// Placeholder until the virtual device lands.
#include "sim/virtual_usb.h"
