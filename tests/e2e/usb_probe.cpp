// A minimal libusb client for the launcher's end-to-end check: opens the
// linker as the program does, prints the log lines to stdout and closes the
// connection. With "read", also prints the first 64 bytes of chip 0 in hex.
// Exit status 0 when the linker was ready (and the read worked).
#include <cstdio>
#include <cstring>
#include <string>

#include "link/connection.h"
#include "link/log.h"
#include "link/transfers.h"
#include "link/usb_link.h"

int main(int argc, char** argv) {
  setLogSink([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  bool ok = openLinker();
  if (ok && argc > 1 && std::strcmp(argv[1], "read") == 0) {
    const unsigned char* bytes = read_64_bytes(0, 0);
    ok = bytes != nullptr;
    for (int i = 0; ok && i < 64; ++i) std::printf("%02X%s", bytes[i], i == 63 ? "\n" : " ");
  }
  closeLinker();
  return ok ? 0 : 1;
}
