#pragma once
// CRC32 and SHA-1 of a ROM image, the two sums lists of known dumps give, so
// a user can compare an image with a list by hand too.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct ImageSums {
  unsigned long crc32 = 0;
  std::string sha1;  // 40 lowercase hex digits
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
