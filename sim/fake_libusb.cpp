#include "sim/fake_libusb.h"

#include <libusb.h>


// The library's opaque types, given a body here: one context, one device (the
// linker, listed while attached) and one device handle exist, the handle
// knowing whether it is open.
struct libusb_context {
  int unused;
};
struct libusb_device {
  int unused;
};
struct libusb_device_handle {
  bool open;
  bool claimed;
};

namespace sim::fakeusb {
namespace {
struct State {
  Linker* linker = nullptr;
  Failures failures;
  Calls calls;
  libusb_context context{};
  libusb_device device{};
  libusb_device* deviceList[2] = {nullptr, nullptr};
  libusb_device_handle handle{};
  void (*observer)(const Transfer&) = nullptr;
};

State& state() {
  static State s;
  return s;
}

// A usable handle: the one we handed out and not yet closed.
bool usable(libusb_device_handle* h) {
  if (h == &state().handle && h->open) return true;
  ++state().calls.misuse;
  return false;
}

// Tells the observer about one bulk transfer when it ends.
class Observed {
 public:
  Observed(unsigned char endpoint, const unsigned char* data, int length, const int* transferred)
      : transfer_{endpoint, data, length, 0}, transferred_(transferred) {}
  ~Observed() {
    if (!state().observer) return;
    transfer_.bytes = transferred_ ? *transferred_ : 0;
    state().observer(transfer_);
  }
  Observed(const Observed&) = delete;
  Observed& operator=(const Observed&) = delete;

 private:
  Transfer transfer_;
  const int* transferred_;
};

bool gone() { return state().linker == nullptr || state().linker->unplugged(); }

int bulkOut(unsigned char* data, int length, int* transferred) {
  if (!state().linker->hostOut(data, length)) return LIBUSB_ERROR_NO_DEVICE;
  *transferred = length;
  return 0;
}

// Nothing waits here: a transfer the linker cannot fill times out at once,
// keeping what it did receive, as libusb reports a time-out.
int bulkIn(unsigned char* data, int length, int* transferred) {
  switch (state().linker->hostIn(data, length, transferred)) {
    case Linker::In::Done: return 0;
    case Linker::In::Waiting: return gone() ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_ERROR_TIMEOUT;
    case Linker::In::Overflow: return LIBUSB_ERROR_OVERFLOW;
    case Linker::In::Gone: break;
  }
  return LIBUSB_ERROR_NO_DEVICE;
}
}  // namespace

void attach(Linker* linker) { state().linker = linker; }
void setFailures(const Failures& failures) { state().failures = failures; }
const Calls& calls() { return state().calls; }
void observeTransfers(void (*observer)(const Transfer&)) { state().observer = observer; }

void reset() {
  State& s = state();
  s.linker = nullptr;
  s.failures = Failures{};
  s.calls = Calls{};
  s.handle = libusb_device_handle{};
  s.observer = nullptr;
}

}  // namespace sim::fakeusb

using sim::fakeusb::state;

extern "C" {

int libusb_init(libusb_context** ctx) {
  ++state().calls.init;
  if (state().failures.init != 0) return state().failures.init;
  if (ctx) *ctx = &state().context;
  return 0;
}

void libusb_exit(libusb_context*) { ++state().calls.exit; }

libusb_device_handle* libusb_open_device_with_vid_pid(libusb_context*, uint16_t vendor_id,
                                                      uint16_t product_id) {
  if (vendor_id != sim::kLinkerVendorId || product_id != sim::kLinkerProductId) {
    ++state().calls.open;
    return nullptr;
  }
  libusb_device_handle* handle = nullptr;
  return libusb_open(&state().device, &handle) == 0 ? handle : nullptr;
}

ssize_t libusb_get_device_list(libusb_context*, libusb_device*** list) {
  state().deviceList[0] = sim::fakeusb::gone() ? nullptr : &state().device;
  *list = state().deviceList;
  return state().deviceList[0] ? 1 : 0;
}

void libusb_free_device_list(libusb_device**, int) {}

int libusb_get_device_descriptor(libusb_device* dev, struct libusb_device_descriptor* desc) {
  if (dev != &state().device) return LIBUSB_ERROR_INVALID_PARAM;
  *desc = libusb_device_descriptor{};
  desc->idVendor = sim::kLinkerVendorId;
  desc->idProduct = sim::kLinkerProductId;
  return 0;
}

int libusb_open(libusb_device* dev, libusb_device_handle** handle) {
  ++state().calls.open;
  if (dev != &state().device || sim::fakeusb::gone()) return LIBUSB_ERROR_NO_DEVICE;
  if (state().failures.open != 0) return state().failures.open;
  state().handle = libusb_device_handle{true, false};
  *handle = &state().handle;
  return 0;
}

int libusb_set_configuration(libusb_device_handle* h, int configuration) {
  ++state().calls.setConfiguration;
  if (!sim::fakeusb::usable(h)) return LIBUSB_ERROR_INVALID_PARAM;
  if (state().failures.setConfiguration != 0) return state().failures.setConfiguration;
  if (sim::fakeusb::gone()) return LIBUSB_ERROR_NO_DEVICE;
  if (configuration != sim::kLinkerConfiguration && configuration != -1) {
    return LIBUSB_ERROR_NOT_FOUND;
  }
  return 0;
}

int libusb_claim_interface(libusb_device_handle* h, int interface_number) {
  ++state().calls.claim;
  if (!sim::fakeusb::usable(h)) return LIBUSB_ERROR_INVALID_PARAM;
  if (state().failures.claimInterface != 0) return state().failures.claimInterface;
  if (sim::fakeusb::gone()) return LIBUSB_ERROR_NO_DEVICE;
  if (interface_number != sim::kLinkerInterface) return LIBUSB_ERROR_NOT_FOUND;
  h->claimed = true;
  return 0;
}

int libusb_release_interface(libusb_device_handle* h, int interface_number) {
  ++state().calls.release;
  if (!sim::fakeusb::usable(h)) return LIBUSB_ERROR_INVALID_PARAM;
  if (interface_number != sim::kLinkerInterface || !h->claimed) return LIBUSB_ERROR_NOT_FOUND;
  h->claimed = false;
  return sim::fakeusb::gone() ? LIBUSB_ERROR_NO_DEVICE : 0;
}

int libusb_reset_device(libusb_device_handle* h) {
  ++state().calls.reset;
  if (!sim::fakeusb::usable(h)) return LIBUSB_ERROR_INVALID_PARAM;
  if (sim::fakeusb::gone()) return LIBUSB_ERROR_NOT_FOUND;
  state().linker->usbReset();
  return 0;
}

void libusb_close(libusb_device_handle* h) {
  ++state().calls.close;
  if (sim::fakeusb::usable(h)) h->open = false;
}

int libusb_bulk_transfer(libusb_device_handle* h, unsigned char endpoint, unsigned char* data,
                         int length, int* actual_length, unsigned int timeout) {
  const sim::fakeusb::Observed observed(endpoint, data, length, actual_length);
  ++state().calls.bulk;
  state().calls.lastTimeout = timeout;
  int ignored = 0;
  int* transferred = actual_length ? actual_length : &ignored;
  *transferred = 0;
  if (!sim::fakeusb::usable(h)) return LIBUSB_ERROR_INVALID_PARAM;
  if (sim::fakeusb::gone()) return LIBUSB_ERROR_NO_DEVICE;
  if (endpoint == sim::kLinkerEndpointOut) return sim::fakeusb::bulkOut(data, length, transferred);
  if (endpoint == sim::kLinkerEndpointIn) return sim::fakeusb::bulkIn(data, length, transferred);
  ++state().calls.misuse;
  return LIBUSB_ERROR_NOT_FOUND;
}

}  // extern "C"
