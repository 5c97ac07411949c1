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

// The sums one pass computes. MD5 and SHA-256 cost more than the other two
// together, so only the dump report's pass takes them; a list's match needs
// the CRC32 first, its SHA-1 only when the CRC32 matches.
enum class SumSet {
  Crc32,   // crc32 alone
  Logged,  // crc32 and sha1, as the log shows them
  All,     // and md5 and sha256 for the dump report
};

ImageSums imageSums(const unsigned char* data, std::size_t size, SumSet set = SumSet::All);
inline ImageSums imageSums(const std::vector<unsigned char>& image, SumSet set = SumSet::All) {
  return imageSums(image.data(), image.size(), set);
}
// The sums of a whole file, read piece by piece from its start (it may be any
// size); false when it cannot be read.
bool fileSums(std::FILE* file, ImageSums* out, SumSet set = SumSet::All);

// "CRC32 of 'NAME': ..." and "SHA-1 of 'NAME': ...".
void logImageSums(const char* name, const ImageSums& sums);
