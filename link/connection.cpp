/*
 * Opens the linker, checks its firmware version and takes the connection down again. The library
 * context, the device handle and the packet buffer are globals shared by these steps. An opening
 * that fails part-way leaves what it acquired in place, so closeLinker() is needed after a failed
 * openLinker() too; it tests the handle and the context separately and releases what it finds.
 */
#include "link/connection.h"

#include "link/access_hint.h"
#include "link/log.h"
#include "link/packets.h"
#include "link/transfers.h"
#include "link/usb_exchange.h"
#include "link/usb_link.h"

namespace {

// The version the linker gave at the latest opening.
bool g_versionKnown = false;
unsigned char g_major = 0, g_minor = 0;

bool openDevice() {
  resetLinkState();
  if (libusb_init(&g_ctx) < 0) {
    // A null context tells printChecksIfNoLinker() and closeLinker() that the library never
    // started.
    g_ctx = nullptr;
    printWindow("Failed to initialise libusb");
    return false;
  }
  devh = libusb_open_device_with_vid_pid(g_ctx, LINKER_VID, LINKER_PID);
  if (!devh) {
    printWindow("No USB Brindle device found!!");
    printWindow("Giving up..");
    hintIfLinkerDenied(g_ctx);
    return false;
  }
  int r = libusb_set_configuration(devh, LINKER_CONFIGURATION);
  if (r < 0) {
    printWindow("libusb_set_configuration error %d", r);
    return false;
  }
  r = libusb_claim_interface(devh, LINKER_INTERFACE);
  if (r < 0) {
    printWindow("libusb_claim_interface error %d", r);
    return false;
  }
  return true;
}
}  // namespace

int checkLinker(unsigned char* major, unsigned char* minor) {
  printWindow("Checking for the linker and the cart..\n");
  build_getversion_command(G_buf);
  int received = 0;
  if (!exchangePacket(G_buf, &received)) return -1;
  // The exchange can succeed with a short reply; the version is read only from a full packet.
  if (received != PACKET_SIZE) {
    printWindow("check_firmware_version: received %d byted, expected 64", received);
    return -1;
  }
  get_getversion_reply(G_buf, major, minor);
  return 0;
}

bool openLinker(void (*afterVersionLine)()) {
  // Cleared first, so that a failed opening doesn't report the version of an earlier one.
  g_versionKnown = false;
  if (!openDevice()) return false;
  unsigned char major = 0, minor = 0;
  if (checkLinker(&major, &minor) == -1) {
    printWindow("Major error.. better to restart");
    return false;
  }
  // Recorded before the comparison: linkerFirmware() can name the version even when a mismatch
  // makes the opening fail.
  g_versionKnown = true;
  g_major = major;
  g_minor = minor;
  printWindow("Linker with v%d.%02d Firmware found", major, minor);
  if (afterVersionLine) afterVersionLine();
  if (major == EXPECTED_FW_MAJOR && minor == EXPECTED_FW_MINOR) return true;
  printWindow("Version mismatch!  Expected v%d.%02d. Giving up..", EXPECTED_FW_MAJOR,
              EXPECTED_FW_MINOR);
  return false;
}

bool printChecksIfNoLinker() {
  // A device that opened but failed a later step still has its handle, so it gets no advice about
  // the cable.
  if (!usbLibraryOpen() || linkerOpen()) return false;
  printLinkerChecks();
  return true;
}

bool build_brindle_led(unsigned char value) {
  build_blink_led_command(G_buf, value);
  int received = 0;
  if (!exchangePacket(G_buf, &received)) return false;
  if (received != PACKET_SIZE) {
    printWindow("build_brindle_led: libusb_bulk_transfer fail");
    return false;
  }
  unsigned char result = 0;
  get_result_reply(G_buf, &result);
  if (result == OP_RESULT_SUCCESS) return true;
  printWindow("build_brindle_led: result = 0x%02X", result);
  return false;
}

bool linkerFirmware(unsigned char* major, unsigned char* minor) {
  *major = g_major;
  *minor = g_minor;
  return g_versionKnown;
}

bool closeLinker() {
  // Stays true when no device is open, as no command went unanswered.
  bool answered = true;
  if (devh) {
    // The LED command needs the open handle and the claimed interface, so it goes before the
    // release.
    answered = build_brindle_led(LED_VALUE_SHUTDOWN);
    libusb_release_interface(devh, LINKER_INTERFACE);
    libusb_reset_device(devh);
    libusb_close(devh);
    devh = nullptr;
  }
  // Runs with or without a device, and before libusb_exit() ends the context.
  releaseLinkTransfers();
  if (g_ctx) {
    libusb_exit(g_ctx);
    g_ctx = nullptr;
  }
  return answered;
}

void dropLinker() {
  if (!devh) return;
  libusb_close(devh);
  // With the handle null, a later closeLinker() skips the LED command, release and reset, and
  // still ends the context.
  devh = nullptr;
  releaseLinkTransfers();
}

bool linkerOpen() { return devh != nullptr; }

bool usbLibraryOpen() { return g_ctx != nullptr; }
