#pragma once
// Reading a ROM image file for its report.
#include <cstddef>
#include <string>
#include <vector>

// Twice the largest cartridge: room for a file a little off, and no reading
// of a file chosen by mistake (a disc image, a film) into memory.
constexpr std::size_t MAX_IMAGE_BYTES = 0x800000;

// A plain file on disk. Anything else (a pipe, a device) is not read again
// for a report: opening a pipe could wait for ever, and its data is gone.
bool isPlainFile(const std::string& path);

enum class ImageRead { Read, Unreadable, TooLarge };

// The whole file into *out, up to `limit` bytes.
ImageRead readImageFile(const std::string& path, std::size_t limit,
                        std::vector<unsigned char>* out);

// Up to `bytes` bytes from the file's start; false when it cannot be read.
bool readFileStart(const std::string& path, std::size_t bytes, std::vector<unsigned char>* out);
