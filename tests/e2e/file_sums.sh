# Sourced by the end-to-end scripts that check the sums the program reports.
# crc32_of FILE: lowercase hex, from the gzip trailer (zlib's CRC32).
crc32_of() {
  gzip -c "$1" | tail -c 8 | od -An -tx4 -N4 | tr -d ' '
}
