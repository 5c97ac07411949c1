/*
 * Reads ROM image files with stdio, whole up to a limit or only their first bytes, closing the
 * file again on every path that opened it.
 */
#include "ops/image_file.h"

#include <sys/stat.h>

#include <cstdio>

bool isPlainFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ImageRead readImageFile(const std::string& path, std::size_t limit,
                        std::vector<unsigned char>* out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return ImageRead::Unreadable;
  out->clear();
  unsigned char piece[65536];
  std::size_t got;
  ImageRead result = ImageRead::Read;
  while (result == ImageRead::Read && (got = std::fread(piece, 1, sizeof piece, file)) > 0) {
    // The test comes before the copy, so *out never exceeds the limit: with 100000, a second piece
    // of 34465 bytes is refused and the first 65536 stay.
    if (out->size() + got > limit)
      result = ImageRead::TooLarge;
    else
      out->insert(out->end(), piece, piece + got);
  }
  if (std::ferror(file)) result = ImageRead::Unreadable;
  std::fclose(file);
  return result;
}

bool readFileStart(const std::string& path, std::size_t bytes, std::vector<unsigned char>* out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  out->resize(bytes);
  // Shrinks the buffer to what arrived, so a shorter file still succeeds.
  out->resize(std::fread(out->data(), 1, bytes, file));
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}
