#include "ops/file_reason.h"

#include <cstring>

std::string systemReason(int error) { return std::string("Reason: ") + std::strerror(error) + "."; }
