#include "ops/file_reason.h"

#include <cerrno>
#include <cstring>

std::string reasonLine(const std::string& why) { return "Reason: " + why + "."; }

// A file is busy because a program has it: on Windows, one that shares it
// with nobody, which the C library's text for EBUSY ("Resource device")
// does not say.
std::string systemReason(int error) {
  return reasonLine(error == EBUSY ? "it is in use by another program" : std::strerror(error));
}
