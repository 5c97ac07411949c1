#pragma once
// Files the user names for reading: ROM images and save-games. Opening never
// waits (a FIFO with no writer would block open() for good) and takes only
// regular files, so a directory, pipe or device can never pass for an empty
// or endless file.
#include <cstdio>
#include <string>
#include <vector>

// The open file, or null with the reason, ready for the log, in *reason.
// *noRegularFile, when asked for, tells a path that names something other
// than a regular file (a directory, a pipe, a device) from one that could not
// be opened, a missing one included, whose reason is the system's.
std::FILE* openInputFile(const char* path, std::string* reason, bool* noRegularFile = nullptr);
// The size of an open regular file in bytes.
unsigned int inputFileSize(std::FILE* file);
// Reads `length` bytes from the file's start. False, with the reason in
// *reason, when fewer arrive: a read error, or a file that shrank.
bool readInputFile(std::FILE* file, unsigned int length, std::vector<unsigned char>* bytes,
                   std::string* reason);
