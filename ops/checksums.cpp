/*
 * Computes a ROM image's checksums in a single pass, from memory or from a file. Both public entry
 * points drive the same Hasher: construct it with the wanted SumSet, feed it bytes through add()
 * in order, then take the result once with finish(). The set decides which digests are updated, so
 * add() and finish() must leave off at the same points.
 */
#include "ops/checksums.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "link/log.h"

namespace {

std::string hexText(const unsigned char* digest, std::size_t size) {
  static const char DIGITS[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) {
    // The high half of the byte comes first, so 0x3f becomes "3f", and a 20-byte digest gives 40
    // digits.
    hex += DIGITS[digest[i] >> 4];
    hex += DIGITS[digest[i] & 0xF];
  }
  return hex;
}

// The set's sums in one pass over the bytes; the others stay empty.
class Hasher {
 public:
  explicit Hasher(SumSet set) : set_(set), crc_(crc32(0L, Z_NULL, 0)) {
    md5_init(&md5_);
    sha1_init(&sha1_);
    sha256_init(&sha256_);
  }

  void add(const unsigned char* data, std::size_t size) {
    // zlib takes lengths as uInt: feed it in pieces.
    for (std::size_t done = 0; done < size;) {
      const std::size_t piece = std::min<std::size_t>(size - done, UINT_MAX);
      crc_ = crc32(crc_, data + done, static_cast<uInt>(piece));
      done += piece;
    }
    // The sets are nested: each one adds sums to the one before, so an early return is enough to
    // leave the dearer digests out.
    if (set_ == SumSet::Crc32) return;
    sha1_update(&sha1_, size, data);
    if (set_ != SumSet::All) return;
    md5_update(&md5_, size, data);
    sha256_update(&sha256_, size, data);
  }

  ImageSums finish() {
    ImageSums sums;
    sums.crc32 = crc_;
    if (set_ == SumSet::Crc32) return sums;
    unsigned char sha1[SHA1_DIGEST_SIZE];
    sha1_digest(&sha1_, sizeof sha1, sha1);
    sums.sha1 = hexText(sha1, sizeof sha1);
    if (set_ != SumSet::All) return sums;
    unsigned char md5[MD5_DIGEST_SIZE], sha256[SHA256_DIGEST_SIZE];
    md5_digest(&md5_, sizeof md5, md5);
    sha256_digest(&sha256_, sizeof sha256, sha256);
    sums.md5 = hexText(md5, sizeof md5);
    sums.sha256 = hexText(sha256, sizeof sha256);
    return sums;
  }

 private:
  SumSet set_;
  uLong crc_;
  md5_ctx md5_;
  sha1_ctx sha1_;
  sha256_ctx sha256_;
};

}  // namespace

ImageSums imageSums(const unsigned char* data, std::size_t size, SumSet set) {
  Hasher h(set);
  h.add(data, size);
  return h.finish();
}

bool fileSums(std::FILE* file, ImageSums* out, SumSet set) {
  // Rewinding also clears the stream's error flag, so the ferror test below speaks for this pass
  // alone.
  std::rewind(file);
  Hasher h(set);
  unsigned char piece[65536];
  std::size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) h.add(piece, got);
  // fread gives 0 at the end of the file and on an error alike; on an error *out keeps its old
  // value.
  if (std::ferror(file)) return false;
  *out = h.finish();
  return true;
}

void logImageSums(const char* name, const ImageSums& sums) {
  printWindow("CRC32 of '%s': %08lx", name, sums.crc32);
  printWindow("SHA-1 of '%s': %s", name, sums.sha1.c_str());
}
