#include "ops/checksums.h"

#include <nettle/sha1.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "link/log.h"

namespace {

class Hasher {
 public:
  Hasher() : crc_(crc32(0L, Z_NULL, 0)) { sha1_init(&sha_); }

  void add(const unsigned char* data, std::size_t size) {
    // zlib takes lengths as uInt: feed it in pieces.
    for (std::size_t done = 0; done < size;) {
      const std::size_t piece = std::min<std::size_t>(size - done, UINT_MAX);
      crc_ = crc32(crc_, data + done, static_cast<uInt>(piece));
      done += piece;
    }
    sha1_update(&sha_, size, data);
  }

  ImageSums finish() {
    ImageSums sums;
    sums.crc32 = crc_;
    unsigned char digest[SHA1_DIGEST_SIZE];
    sha1_digest(&sha_, sizeof digest, digest);
    char hex[2 * SHA1_DIGEST_SIZE + 1];
    for (int i = 0; i < SHA1_DIGEST_SIZE; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    sums.sha1 = hex;
    return sums;
  }

 private:
  uLong crc_;
  sha1_ctx sha_;
};

}  // namespace

ImageSums imageSums(const unsigned char* data, std::size_t size) {
  Hasher h;
  h.add(data, size);
  return h.finish();
}

bool fileSums(std::FILE* file, ImageSums* out) {
  std::rewind(file);
  Hasher h;
  unsigned char piece[65536];
  std::size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) h.add(piece, got);
  if (std::ferror(file)) return false;
  *out = h.finish();
  return true;
}

void logImageSums(const char* name, const ImageSums& sums) {
  printWindow("CRC32 of '%s': %08lx", name, sums.crc32);
  printWindow("SHA-1 of '%s': %s", name, sums.sha1.c_str());
}
