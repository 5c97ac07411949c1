#include "link/packet_trace.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace {

// Recording must not hold up the transfers it records. A trace is mostly hex
// of a cartridge's bytes, 17 symbols: Huffman coding alone halves it, at half
// the time of the fastest level with string matching (which gains only on
// long runs of one byte, such as erased flash).
constexpr int kGzipLevel = Z_BEST_SPEED;
constexpr int kGzipStrategy = Z_HUFFMAN_ONLY;
constexpr int kGzipWindowBits = 15 + 16;  // +16: a gzip header and trailer
constexpr int kGzipMemLevel = 8;

// By hand rather than by printf: a backup's trace has tens of thousands of
// lines, each written while the transfers wait.
void appendPacket(std::string* out, bool toLinker, const unsigned char* data, int len) {
  static const char kHex[] = "0123456789ABCDEF";
  out->append(toLinker ? "OUT " : "IN  ");
  if (len >= 0 && len < 100) {
    const char digits[2] = {len < 10 ? ' ' : static_cast<char>('0' + len / 10),
                            static_cast<char>('0' + len % 10)};
    out->append(digits, sizeof digits);
  } else {
    *out += std::to_string(len);
  }
  std::size_t at = out->size();
  out->resize(at + 3 * static_cast<std::size_t>(len > 0 ? len : 0));
  for (int i = 0; i < len; ++i) {
    (*out)[at++] = ' ';
    (*out)[at++] = kHex[data[i] >> 4];
    (*out)[at++] = kHex[data[i] & 0x0F];
  }
}

// An older file of that name is replaced by a new one of this user's alone
// (a trace may hold a whole cartridge), made where no other file can come
// between; a device or pipe is written as it is.
std::FILE* createTraceFile(const std::string& path) {
  const std::string target = linkTarget(path);
  FileKind kind = FileKind::Absent;
  if (!fileKind(target, &kind)) return nullptr;
  switch (kind) {
    case FileKind::Absent: break;
    case FileKind::Directory: errno = EISDIR; return nullptr;
    case FileKind::Regular:
      if (!mayWrite(target)) {
        errno = EACCES;
        return nullptr;
      }
      removeFile(target);
      break;
    default: return openForWriting(target);
  }
  return createNewFile(target);
}

}  // namespace

std::string traceLine(bool toLinker, const unsigned char* data, int len) {
  std::string line;
  appendPacket(&line, toLinker, data, len);
  return line;
}

bool isGzipTraceName(const std::string& path) {
  return path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
}

bool PacketTrace::open(const std::string& path, std::string* error) {
  close();
  file_ = createTraceFile(path);
  if (!file_) {
    *error = std::strerror(errno);
    return false;
  }
  gzip_ = isGzipTraceName(path);
  zip_ = z_stream{};
  if (gzip_ && deflateInit2(&zip_, kGzipLevel, Z_DEFLATED, kGzipWindowBits, kGzipMemLevel,
                            kGzipStrategy) != Z_OK) {
    *error = "zlib could not start";
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

void PacketTrace::comment(const std::string& text) {
  if (!file_) return;
  pending_ += "# ";
  pending_ += text;
  pending_ += '\n';
}

void PacketTrace::packet(bool toLinker, const unsigned char* data, int len, double seconds) {
  if (!file_) return;
  appendPacket(&pending_, toLinker, data, len);
  if (seconds >= 0) {
    // The packets of one transfer share their time: worded once.
    if (seconds != stampSeconds_) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, " @%.6f", seconds);
      stamp_ = stamp;
      stampSeconds_ = seconds;
    }
    pending_ += stamp_;
  }
  pending_ += '\n';
}

bool PacketTrace::writeOut(const unsigned char* bytes, std::size_t length, std::string* error) {
  if (std::fwrite(bytes, 1, length, file_) == length) return true;
  if (error) *error = std::strerror(errno);
  return false;
}

// Deflates what waits in zip_'s input, and with Z_FINISH the trailer.
bool PacketTrace::deflateOut(int mode, std::string* error) {
  unsigned char out[16384];
  int r = Z_OK;
  do {
    zip_.next_out = out;
    zip_.avail_out = sizeof out;
    r = deflate(&zip_, mode);
    if (r == Z_STREAM_ERROR) {
      if (error) *error = "zlib failed";
      return false;
    }
    if (!writeOut(out, sizeof out - zip_.avail_out, error)) return false;
  } while (zip_.avail_out == 0 || (mode == Z_FINISH && r != Z_STREAM_END));
  return true;
}

bool PacketTrace::flush(std::string* error) {
  if (!file_) return true;
  bool ok;
  if (gzip_) {
    zip_.next_in = reinterpret_cast<Bytef*>(pending_.data());
    zip_.avail_in = static_cast<uInt>(pending_.size());
    ok = deflateOut(Z_SYNC_FLUSH, error);
  } else {
    ok = writeOut(reinterpret_cast<const unsigned char*>(pending_.data()), pending_.size(), error);
  }
  pending_.clear();
  if (ok && std::fflush(file_) != 0) {
    if (error) *error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

bool PacketTrace::close(std::string* error) {
  if (!file_) return true;
  bool ok = flush(error);
  if (gzip_) {
    ok = ok && deflateOut(Z_FINISH, error);
    deflateEnd(&zip_);
  }
  if (std::fclose(file_) != 0 && ok) {
    if (error) *error = std::strerror(errno);
    ok = false;
  }
  file_ = nullptr;
  return ok;
}
