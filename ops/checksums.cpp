#include "ops/checksums.h"

#include <nettle/sha1.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "link/log.h"

ImageSums imageSums(const unsigned char* data, std::size_t size) {
  ImageSums sums;
  // zlib takes lengths as uInt: feed it in pieces.
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t done = 0; done < size;) {
    const std::size_t piece = std::min<std::size_t>(size - done, UINT_MAX);
    crc = crc32(crc, data + done, static_cast<uInt>(piece));
    done += piece;
  }
  sums.crc32 = crc;

  sha1_ctx ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, size, data);
  unsigned char digest[SHA1_DIGEST_SIZE];
  sha1_digest(&ctx, sizeof digest, digest);
  char hex[2 * SHA1_DIGEST_SIZE + 1];
  for (int i = 0; i < SHA1_DIGEST_SIZE; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  sums.sha1 = hex;
  return sums;
}

void logImageSums(const char* name, const ImageSums& sums) {
  printWindow("CRC32 of '%s': %08lx", name, sums.crc32);
  printWindow("SHA-1 of '%s': %s", name, sums.sha1.c_str());
}

bool readImageFile(const std::string& path, std::vector<unsigned char>* out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  out->clear();
  unsigned char piece[65536];
  std::size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) out->insert(out->end(), piece, piece + got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}
