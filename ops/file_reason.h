#pragma once
// Why the system refused a file, worded alike for every file the log names.
#include <string>

// "Reason: " and the system's text for the C library code `error`, as the
// line that follows the one naming the file.
std::string systemReason(int error);
