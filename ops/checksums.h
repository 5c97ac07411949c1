#pragma once
// The sums of a ROM image: CRC32 and SHA-1, which every list of known dumps
// gives and the log shows, and MD5 and SHA-256, which some lists give too and
// the dump report carries.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct ImageSums {
  unsigned long crc32 = 0;
  std::string md5;     // 32 lowercase hex digits, as the two below
  std::string sha1;    // 40 digits
  std::string sha256;  // 64 digits
};

ImageSums imageSums(const unsigned char* data, std::size_t size);
inline ImageSums imageSums(const std::vector<unsigned char>& image) {
  return imageSums(image.data(), image.size());
}
// The sums of a whole file, read piece by piece from its start (it may be any
// size); false when it cannot be read.
bool fileSums(std::FILE* file, ImageSums* out);

// "CRC32 of 'NAME': ..." and "SHA-1 of 'NAME': ...".
void logImageSums(const char* name, const ImageSums& sums);
