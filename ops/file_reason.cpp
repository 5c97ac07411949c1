#include "ops/file_reason.h"

#include <cstring>

std::string reasonLine(const std::string& why) { return "Reason: " + why + "."; }

std::string systemReason(int error) { return reasonLine(std::strerror(error)); }
