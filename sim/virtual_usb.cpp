#include "sim/virtual_usb.h"

#include <sys/prctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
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

// What umockdev's worker thread reaches through the handler's signals. It
// outlives the VirtualUsb: the worker is not joined when the testbed goes,
// and may still take an ioctl a dead client left in its socket. Each signal
// connection holds a share, so the gate goes with the handler.
//
// The gate also holds every client until its stream is closed: a client that
// died in the middle of an ioctl keeps its stream open for good, and umockdev
// complains on stderr when such a client is finalized, so it is kept.
struct Gate {
  std::mutex mutex;               // held around every call into the device
  UsbfsDevice* device = nullptr;  // null once closed: ioctls then fail with ENODEV
  std::vector<UMockdevIoctlClient*> clients;

  ~Gate() { letGoOfClosedClients(); }
  void letGoOfClosedClients() {
    auto open = [](UMockdevIoctlClient* c) { return umockdev_ioctl_client_get_connected(c); };
    auto closed = std::stable_partition(clients.begin(), clients.end(), open);
    std::for_each(closed, clients.end(), g_object_unref);
    clients.erase(closed, clients.end());
  }
};
using GateRef = std::shared_ptr<Gate>;

void releaseGate(gpointer gate, GClosure*) { delete static_cast<GateRef*>(gate); }

template <typename Handler>
void connectGate(UMockdevIoctlBase* handler, const char* signal, Handler callback,
                 const GateRef& gate) {
  g_signal_connect_data(handler, signal, G_CALLBACK(callback), new GateRef(gate), releaseGate,
                        GConnectFlags(0));
}

void onClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  Gate& gate = **static_cast<GateRef*>(data);
  std::lock_guard<std::mutex> lock(gate.mutex);
  gate.letGoOfClosedClients();
  gate.clients.push_back(static_cast<UMockdevIoctlClient*>(g_object_ref(client)));
}

gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  Gate& gate = **static_cast<GateRef*>(data);
  std::lock_guard<std::mutex> lock(gate.mutex);
  if (gate.device) {
    gate.device->handle(client);
  } else {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
  }
  return TRUE;
}

}  // namespace

struct VirtualUsb::Impl {
  UMockdevTestbed* testbed = nullptr;
  UMockdevIoctlBase* handler = nullptr;
  std::mutex linkerMutex;
  std::unique_ptr<UsbfsDevice> device;
  GateRef gate = std::make_shared<Gate>();
  // A later plug: its thread, and the end of the run that stops its wait.
  std::thread plugger;
  std::mutex plugMutex;  // around plugging in, and what it makes
  std::condition_variable ending;
  bool ended = false;

  ~Impl() {
    stopPlugger();
    closeGate();
    device.reset();
    if (handler) umockdev_testbed_detach_ioctl(testbed, LINKER_NODE, nullptr);
    if (testbed) g_object_unref(testbed);  // stops the worker, removes the root
    if (handler) g_object_unref(handler);
  }

  // From here on no ioctl reaches the device; one under way is let finish.
  void closeGate() {
    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->device = nullptr;
  }

  void plugInAfter(BulkDevice& linker, std::chrono::milliseconds delay) {
    plugger = std::thread([this, &linker, delay] {
      std::unique_lock<std::mutex> lock(plugMutex);
      if (ending.wait_for(lock, delay, [this] { return ended; })) return;
      try {
        plugIn(linker);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
      }
    });
  }

  void stopPlugger() {
    if (!plugger.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(plugMutex);
      ended = true;
    }
    ending.notify_all();
    plugger.join();
  }

  void plugIn(BulkDevice& linker) {
    UMockdevTestbed* bed = testbed;
    auto configured = [bed](int value) {
      const std::string text = value ? std::to_string(value) + "\n" : "\n";
      umockdev_testbed_set_attribute(bed, LINKER_SYSPATH, "bConfigurationValue", text.c_str());
    };
    // A pulled cable: the device goes from the bus, so a fresh look at it no
    // longer finds the linker. No uevent is sent: umockdev builds one from
    // sysfs, which only a process under its preload sees as the testbed's.
    auto left = [bed] { umockdev_testbed_remove_device(bed, LINKER_SYSPATH); };
    device = std::make_unique<UsbfsDevice>(linker, linkerMutex, configured, left);
    gate->device = device.get();
    handler = umockdev_ioctl_base_new();
    connectGate(handler, "handle-ioctl", onIoctl, gate);
    connectGate(handler, "client-connected", onClientConnected, gate);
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

VirtualUsb::VirtualUsb(BulkDevice* linker, std::chrono::milliseconds plugAfter)
    : impl_(std::make_unique<Impl>()) {
  // umockdev's preload sleeps after every ioctl; a fine timer slack keeps that
  // sleep short. Set before the worker thread starts so it inherits it too.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  impl_->testbed = umockdev_testbed_new();
  if (!impl_->testbed) throw std::runtime_error("virtual USB: cannot create testbed");
  addRecord(impl_->testbed, deviceRecord(ROOT_HUB_SYSPATH, 1, rootHubDescriptors()));
  if (linker && plugAfter.count() > 0) {
    impl_->plugInAfter(*linker, plugAfter);
  } else if (linker) {
    impl_->plugIn(*linker);
  }
}

VirtualUsb::~VirtualUsb() = default;

std::unique_lock<std::mutex> VirtualUsb::lockLinker() {
  return std::unique_lock<std::mutex>(impl_->linkerMutex);
}

UsbIoctlCounts VirtualUsb::counts() const {
  std::lock_guard<std::mutex> lock(impl_->plugMutex);
  return impl_->device ? impl_->device->counts() : UsbIoctlCounts{};
}

int VirtualUsb::urbsInFlight() const {
  std::lock_guard<std::mutex> lock(impl_->plugMutex);
  return impl_->device ? impl_->device->urbsInFlight() : 0;
}

std::string VirtualUsb::rootDir() const {
  gchar* dir = umockdev_testbed_get_root_dir(impl_->testbed);
  std::string out = dir ? dir : "";
  g_free(dir);
  return out;
}

}  // namespace sim
