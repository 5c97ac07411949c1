#pragma once
// Why the system refused a file, worded alike for every file the log names.
#include <string>

// "Reason: WHY.", the line that follows the one naming the file.
std::string reasonLine(const std::string& why);
// The reason line with the system's text for the C library code `error`;
// EBUSY, a file another program holds, says so.
std::string systemReason(int error);
