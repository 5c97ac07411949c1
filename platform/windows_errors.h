#pragma once
// Windows' own error codes (GetLastError) as the C library's, so that a
// failed system call is worded with strerror as a failed C call is.
// Windows only.

// The errno for `code`: EIO for a code without a closer one.
int errnoOfSystemError(unsigned long code);
