#include "sim/virtual_usb.h"

#include <sys/prctl.h>
#include <umockdev.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/virtual_usb_descriptors.h"
#include "sim/virtual_usb_device.h"

namespace sim {
namespace {

constexpr const char* ROOT_HUB_SYSPATH = "/sys/devices/usb1";
constexpr const char* LINKER_SYSPATH = "/sys/devices/usb1/1-1";
constexpr const char* LINKER_NODE = "/dev/bus/usb/001/002";

std::string hex(const std::vector<unsigned char>& bytes) {
  std::string out;
  char digits[3];
  for (unsigned char b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    out += digits;
  }
  return out;
}

// A umockdev record of a full-speed USB device on bus 1.
std::string deviceRecord(const std::string& syspath, int devnum,
                         const std::vector<unsigned char>& descriptors) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", devnum);
  return "P: " + syspath.substr(std::strlen("/sys")) + "\nN: bus/usb/001/" + number +
         "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/bus/usb/001/" + number +
         "\nE: BUSNUM=001\nE: DEVNUM=" + number +
         // sysfs values end with a line break, as the kernel writes them.
         "\nA: busnum=1\\n\nA: devnum=" + std::to_string(devnum) +
         "\\n\nA: speed=12\\n\nA: bConfigurationValue=1\\n\nH: descriptors=" + hex(descriptors) +
         "\n";
}

void addRecord(UMockdevTestbed* testbed, const std::string& record) {
  GError* error = nullptr;
  if (umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) return;
  const std::string message = error ? error->message : "unknown error";
  g_clear_error(&error);
  throw std::runtime_error("virtual USB: cannot add device: " + message);
}

gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer device) {
  static_cast<UsbfsDevice*>(device)->handle(client);
  return TRUE;
}

}  // namespace

struct VirtualUsb::Impl {
  UMockdevTestbed* testbed = nullptr;
  UMockdevIoctlBase* handler = nullptr;
  std::mutex linkerMutex;
  std::unique_ptr<UsbfsDevice> device;

  ~Impl() {
    if (handler) umockdev_testbed_detach_ioctl(testbed, LINKER_NODE, nullptr);
    if (testbed) g_object_unref(testbed);  // stops the worker, removes the root
    if (handler) g_object_unref(handler);
  }

  void plugIn(Linker& linker) {
    UMockdevTestbed* bed = testbed;
    device = std::make_unique<UsbfsDevice>(linker, linkerMutex, [bed](int value) {
      const std::string text = value ? std::to_string(value) + "\n" : "\n";
      umockdev_testbed_set_attribute(bed, LINKER_SYSPATH, "bConfigurationValue", text.c_str());
    });
    handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(onIoctl), device.get());
    // The handler must be in place before the node appears.
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed, LINKER_NODE, handler, &error)) {
      const std::string message = error ? error->message : "unknown error";
      g_clear_error(&error);
      throw std::runtime_error("virtual USB: cannot attach ioctl handler: " + message);
    }
    addRecord(testbed, deviceRecord(LINKER_SYSPATH, 2, linkerDescriptors()));
  }
};

VirtualUsb::VirtualUsb(Linker* linker) : impl_(std::make_unique<Impl>()) {
  // umockdev's preload sleeps after every ioctl; a fine timer slack keeps that
  // sleep short. Set before the worker thread starts so it inherits it too.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  impl_->testbed = umockdev_testbed_new();
  if (!impl_->testbed) throw std::runtime_error("virtual USB: cannot create testbed");
  addRecord(impl_->testbed, deviceRecord(ROOT_HUB_SYSPATH, 1, rootHubDescriptors()));
  if (linker) impl_->plugIn(*linker);
}

VirtualUsb::~VirtualUsb() = default;

std::unique_lock<std::mutex> VirtualUsb::lockLinker() {
  return std::unique_lock<std::mutex>(impl_->linkerMutex);
}

UsbIoctlCounts VirtualUsb::counts() const {
  return impl_->device ? impl_->device->counts() : UsbIoctlCounts{};
}

int VirtualUsb::urbsInFlight() const { return impl_->device ? impl_->device->urbsInFlight() : 0; }

std::string VirtualUsb::rootDir() const {
  gchar* dir = umockdev_testbed_get_root_dir(impl_->testbed);
  std::string out = dir ? dir : "";
  g_free(dir);
  return out;
}

}  // namespace sim
