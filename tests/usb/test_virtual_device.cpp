// The virtual device as the real libusb sees it: enumeration, descriptors,
// the ioctls of opening and closing, time-out and unplug.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libusb.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "sim/linker.h"
#include "sim/virtual_usb.h"

namespace {

class NullBus : public sim::CartBus {
 public:
  unsigned char read(unsigned char, unsigned int) override { return 0xFF; }
  void write(unsigned char, unsigned int, unsigned char) override {}
};

// One testbed, then one libusb context inside it; torn down the other way.
class VirtualDevice : public ::testing::Test {
 protected:
  void start(bool withLinker) {
    usb_ = std::make_unique<sim::VirtualUsb>(withLinker ? &linker_ : nullptr);
    ASSERT_EQ(libusb_init(&ctx_), 0);
  }
  void TearDown() override {
    if (handle_) libusb_close(handle_);
    if (ctx_) libusb_exit(ctx_);
    usb_.reset();
  }
  libusb_device_handle* open() {
    handle_ = libusb_open_device_with_vid_pid(ctx_, 0x20A0, 0x4178);
    return handle_;
  }

  NullBus bus_;
  sim::Linker linker_{bus_};
  std::unique_ptr<sim::VirtualUsb> usb_;
  libusb_context* ctx_ = nullptr;
  libusb_device_handle* handle_ = nullptr;
};

TEST_F(VirtualDevice, NoLinkerLeavesOnlyTheRootHub) {
  start(false);
  EXPECT_EQ(open(), nullptr);
  libusb_device** list = nullptr;
  const ssize_t n = libusb_get_device_list(ctx_, &list);
  ASSERT_EQ(n, 1);
  libusb_device_descriptor d{};
  ASSERT_EQ(libusb_get_device_descriptor(list[0], &d), 0);
  EXPECT_EQ(d.bDeviceClass, LIBUSB_CLASS_HUB);
  libusb_free_device_list(list, 1);
}

TEST_F(VirtualDevice, LinkerEnumeratesWithItsDescriptors) {
  start(true);
  ASSERT_NE(open(), nullptr);
  libusb_device* dev = libusb_get_device(handle_);
  libusb_device_descriptor d{};
  ASSERT_EQ(libusb_get_device_descriptor(dev, &d), 0);
  EXPECT_EQ(d.bcdUSB, 0x0110);
  EXPECT_EQ(d.idVendor, 0x20A0);
  EXPECT_EQ(d.idProduct, 0x4178);
  EXPECT_EQ(d.bNumConfigurations, 1);
  EXPECT_EQ(libusb_get_bus_number(dev), 1);
  EXPECT_EQ(libusb_get_device_address(dev), 2);
  EXPECT_EQ(libusb_get_port_number(dev), 1);
  EXPECT_EQ(libusb_get_device_speed(dev), LIBUSB_SPEED_FULL);
  ASSERT_NE(libusb_get_parent(dev), nullptr);

  libusb_config_descriptor* config = nullptr;
  ASSERT_EQ(libusb_get_active_config_descriptor(dev, &config), 0);
  EXPECT_EQ(config->bConfigurationValue, 1);
  ASSERT_EQ(config->bNumInterfaces, 1);
  const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
  EXPECT_EQ(alt.bInterfaceNumber, 0);
  ASSERT_EQ(alt.bNumEndpoints, 2);
  struct {
    unsigned char address;
  } expected[] = {{0x02}, {0x81}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(alt.endpoint[i].bEndpointAddress, expected[i].address);
    EXPECT_EQ(alt.endpoint[i].bmAttributes & 3, LIBUSB_TRANSFER_TYPE_BULK);
    EXPECT_EQ(alt.endpoint[i].wMaxPacketSize, 64);
  }
  libusb_free_config_descriptor(config);
}

TEST_F(VirtualDevice, CountsTheIoctlsOfOpeningAndClosing) {
  start(true);
  ASSERT_NE(open(), nullptr);
  ASSERT_EQ(libusb_set_configuration(handle_, 1), 0);
  int config = 0;
  ASSERT_EQ(libusb_get_configuration(handle_, &config), 0);
  EXPECT_EQ(config, 1);
  ASSERT_EQ(libusb_claim_interface(handle_, 0), 0);
  EXPECT_EQ(libusb_claim_interface(handle_, 1), LIBUSB_ERROR_NOT_FOUND);
  EXPECT_EQ(libusb_release_interface(handle_, 0), 0);
  EXPECT_EQ(libusb_reset_device(handle_), 0);
  const sim::UsbIoctlCounts c = usb_->counts();
  EXPECT_EQ(c.setConfiguration, 1);
  EXPECT_EQ(c.claim, 2);
  EXPECT_EQ(c.release, 1);
  EXPECT_EQ(c.reset, 1);
  EXPECT_EQ(c.other, 0);
}

TEST_F(VirtualDevice, StringDescriptorRequestIsStalled) {
  start(true);
  ASSERT_NE(open(), nullptr);
  unsigned char text[64];
  EXPECT_EQ(libusb_get_string_descriptor_ascii(handle_, 1, text, sizeof text), LIBUSB_ERROR_PIPE);
}

TEST_F(VirtualDevice, SilentLinkerTimesOutAfterTheTimeoutAsked) {
  start(true);
  ASSERT_NE(open(), nullptr);
  unsigned char packet[64] = {};
  int moved = -1;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(libusb_bulk_transfer(handle_, 0x81, packet, 64, &moved, 300), LIBUSB_ERROR_TIMEOUT);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(moved, 0);
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_EQ(usb_->counts().discard, 1);
}

// A fresh look at the bus: only a new context enumerates again.
bool linkerEnumerated() {
  libusb_context* fresh = nullptr;
  if (libusb_init(&fresh) != 0) return false;
  libusb_device_handle* h = libusb_open_device_with_vid_pid(fresh, 0x20A0, 0x4178);
  if (h) libusb_close(h);
  libusb_exit(fresh);
  return h != nullptr;
}

// As a pulled cable: every transfer fails, and the device is gone from the bus.
TEST_F(VirtualDevice, UnpluggedLinkerFailsEveryTransferAndLeavesTheBus) {
  start(true);
  ASSERT_NE(open(), nullptr);
  ASSERT_TRUE(linkerEnumerated());
  {
    auto lock = usb_->lockLinker();
    linker_.unplugNow();
  }
  unsigned char packet[64] = {};
  int moved = -1;
  EXPECT_EQ(libusb_bulk_transfer(handle_, 0x02, packet, 64, &moved, 2000), LIBUSB_ERROR_NO_DEVICE);
  EXPECT_EQ(libusb_bulk_transfer(handle_, 0x81, packet, 64, &moved, 2000), LIBUSB_ERROR_NO_DEVICE);
  EXPECT_FALSE(linkerEnumerated());
}

// A reply larger than the IN URB overflows it and stays queued; a URB longer
// than the replies waits for more and ends at its time-out with what it got.
TEST_F(VirtualDevice, InUrbOfTheWrongSizeFailsAndKeepsTheReply) {
  start(true);
  ASSERT_NE(open(), nullptr);
  unsigned char request[64] = {};  // get-version
  unsigned char reply[128] = {};
  int moved = -1;
  ASSERT_EQ(libusb_bulk_transfer(handle_, 0x02, request, 64, &moved, 2000), 0);
  EXPECT_EQ(libusb_bulk_transfer(handle_, 0x81, reply, 10, &moved, 2000), LIBUSB_ERROR_OVERFLOW);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(libusb_bulk_transfer(handle_, 0x81, reply, 128, &moved, 300), LIBUSB_ERROR_TIMEOUT);
  EXPECT_EQ(moved, 64);
  EXPECT_EQ(reply[2], 13);
  EXPECT_EQ(usb_->urbsInFlight(), 0);
}

void LIBUSB_CALL markEnded(libusb_transfer* t) { *static_cast<int*>(t->user_data) = 1; }

// The program submits a request's reply URB before the request itself: it
// waits without counting as a poll and then takes the reply. A discarded URB
// ends cancelled and takes nothing the firmware queued.
TEST_F(VirtualDevice, InUrbSubmittedBeforeItsRequestTakesTheReply) {
  start(true);
  ASSERT_NE(open(), nullptr);
  libusb_transfer* t = libusb_alloc_transfer(0);
  ASSERT_NE(t, nullptr);
  unsigned char reply[64] = {};
  int ended = 0;
  libusb_fill_bulk_transfer(t, handle_, 0x81, reply, 64, markEnded, &ended, 2000);
  auto awaitEnd = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      timeval tv{0, 100000};
      libusb_handle_events_timeout_completed(ctx_, &tv, &ended);
    }
    return ended == 1;
  };
  unsigned char request[64] = {};  // get-version
  int moved = 0;

  ASSERT_EQ(libusb_submit_transfer(t), 0);
  ASSERT_EQ(libusb_bulk_transfer(handle_, 0x02, request, 64, &moved, 2000), 0);
  ASSERT_TRUE(awaitEnd());
  EXPECT_EQ(t->status, LIBUSB_TRANSFER_COMPLETED);
  EXPECT_EQ(t->actual_length, 64);
  EXPECT_EQ(reply[2], 13);
  {
    auto lock = usb_->lockLinker();
    EXPECT_EQ(linker_.packets(), 2);  // the request and its reply
  }

  ended = 0;
  ASSERT_EQ(libusb_submit_transfer(t), 0);
  ASSERT_EQ(libusb_cancel_transfer(t), 0);
  ASSERT_TRUE(awaitEnd());
  EXPECT_EQ(t->status, LIBUSB_TRANSFER_CANCELLED);
  EXPECT_EQ(usb_->counts().discard, 1);
  ASSERT_EQ(libusb_bulk_transfer(handle_, 0x02, request, 64, &moved, 2000), 0);
  ASSERT_EQ(libusb_bulk_transfer(handle_, 0x81, reply, 64, &moved, 2000), 0);
  EXPECT_EQ(moved, 64);
  EXPECT_EQ(usb_->urbsInFlight(), 0);
  libusb_free_transfer(t);
}

// A program killed while it waits for a reply leaves its IN URB behind; the
// next program on the bus must still get its own replies.
TEST_F(VirtualDevice, UrbsOfAClientThatLeftDoNotTakeTheNextClientsReply) {
  start(true);
  unsigned char lost[64];
  int fd = ::open("/dev/bus/usb/001/002", O_RDWR);
  ASSERT_GE(fd, 0);
  usbdevfs_urb urb{};
  urb.type = USBDEVFS_URB_TYPE_BULK;
  urb.endpoint = 0x81;
  urb.buffer = lost;
  urb.buffer_length = sizeof lost;
  ASSERT_EQ(ioctl(fd, USBDEVFS_SUBMITURB, &urb), 0);
  EXPECT_EQ(usb_->urbsInFlight(), 1);
  close(fd);

  ASSERT_NE(open(), nullptr);
  unsigned char packet[64] = {};  // get-version
  int moved = 0;
  ASSERT_EQ(libusb_bulk_transfer(handle_, 0x02, packet, 64, &moved, 2000), 0);
  ASSERT_EQ(libusb_bulk_transfer(handle_, 0x81, packet, 64, &moved, 2000), 0);
  EXPECT_EQ(moved, 64);
  EXPECT_EQ(packet[2], 13);
  EXPECT_EQ(usb_->urbsInFlight(), 0);
}

}  // namespace
