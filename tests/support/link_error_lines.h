#pragma once
// What the transfer layer logs when the linker stays silent and when it is
// gone: a blank line, the libusb error name and its description.
#include <string>
#include <vector>

inline const std::vector<std::string> kTimeoutLines = {"", "Error: LIBUSB_ERROR_TIMEOUT",
                                                       "Operation timed out."};
inline const std::vector<std::string> kNoDeviceLines = {
    "", "Error: LIBUSB_ERROR_NO_DEVICE", "No such device (it may have been disconnected)."};
