#include "sim/fake_libusb.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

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
  std::chrono::steady_clock::time_point pluggedAt;  // not there before
  bool hotplug = true;
  libusb_hotplug_callback_fn plugCallback = nullptr;
  void* plugUserData = nullptr;
  bool reportedPresent = false;  // as the plug callback was last told
  Failures failures;
  Calls calls;
  libusb_context context{};
  libusb_device device{};
  libusb_device* deviceList[2] = {nullptr, nullptr};
  libusb_device_handle handle{};
  void (*observer)(const Transfer&) = nullptr;
  struct Submitted {
    libusb_transfer* transfer;
    long outsBefore;  // OUT transfers made when it was submitted
    bool cancelled;
  };
  std::vector<Submitted> inFlight;
  std::vector<Submitted> ending;  // kept, so that ending transfers allocates nothing
  long outs = 0;                  // OUT transfers made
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
  Observed(unsigned char endpoint, const unsigned char* data, int length, const int* transferred,
           bool submittedBeforeOut = false)
      : transfer_{endpoint, data, length, 0, submittedBeforeOut}, transferred_(transferred) {}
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

bool gone() {
  const State& s = state();
  return s.linker == nullptr || std::chrono::steady_clock::now() < s.pluggedAt ||
         s.linker->unplugged();
}

// Tells the plug callback of a change since it was last told.
void deliverPlugEvent() {
  State& s = state();
  const bool present = !gone();
  if (!s.plugCallback || present == s.reportedPresent) return;
  s.reportedPresent = present;
  const libusb_hotplug_event event =
      present ? LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED : LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
  s.plugCallback(&s.context, &s.device, event, s.plugUserData);
}

long packetsOf(int bytes) { return (bytes + PACKET_SIZE - 1) / PACKET_SIZE; }

// The request is on the linker once its frames have gone by: what it starts
// on the chips starts then.
int bulkOut(unsigned char* data, int length, int* transferred) {
  ++state().outs;
  state().linker->clock().transfer(packetsOf(length), false);
  if (!state().linker->hostOut(data, length)) return LIBUSB_ERROR_NO_DEVICE;
  *transferred = length;
  return 0;
}

// Nothing waits here: a transfer the linker cannot fill times out at once,
// keeping what it did receive, as libusb reports a time-out.
int bulkIn(unsigned char* data, int length, int* transferred, bool continues) {
  const Linker::In result = state().linker->hostIn(data, length, transferred);
  state().linker->clock().transfer(packetsOf(*transferred), continues);
  switch (result) {
    case Linker::In::Done: return 0;
    case Linker::In::Waiting: return gone() ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_ERROR_TIMEOUT;
    case Linker::In::Overflow: return LIBUSB_ERROR_OVERFLOW;
    case Linker::In::Gone: break;
  }
  return LIBUSB_ERROR_NO_DEVICE;
}

// One bulk transfer, synchronous or submitted, on the linker; `continues`: an
// IN transfer submitted before the OUT transfer just ahead of it.
int bulk(libusb_device_handle* h, unsigned char endpoint, unsigned char* data, int length,
         int* transferred, bool continues = false) {
  *transferred = 0;
  if (!usable(h)) return LIBUSB_ERROR_INVALID_PARAM;
  if (gone()) return LIBUSB_ERROR_NO_DEVICE;
  if (endpoint == kLinkerEndpointOut) return bulkOut(data, length, transferred);
  if (endpoint == kLinkerEndpointIn) return bulkIn(data, length, transferred, continues);
  ++state().calls.misuse;
  return LIBUSB_ERROR_NOT_FOUND;
}

libusb_transfer_status statusOf(int result) {
  switch (result) {
    case 0: return LIBUSB_TRANSFER_COMPLETED;
    case LIBUSB_ERROR_TIMEOUT: return LIBUSB_TRANSFER_TIMED_OUT;
    case LIBUSB_ERROR_PIPE: return LIBUSB_TRANSFER_STALL;
    case LIBUSB_ERROR_OVERFLOW: return LIBUSB_TRANSFER_OVERFLOW;
    case LIBUSB_ERROR_NO_DEVICE: return LIBUSB_TRANSFER_NO_DEVICE;
    default: return LIBUSB_TRANSFER_ERROR;
  }
}

// A submitted transfer meets the linker now (unless cancelled) and its
// callback runs.
void end(const State::Submitted& s) {
  libusb_transfer* t = s.transfer;
  t->actual_length = 0;
  if (s.cancelled) {
    t->status = LIBUSB_TRANSFER_CANCELLED;
  } else {
    const bool early = (t->endpoint & LIBUSB_ENDPOINT_IN) && state().outs > s.outsBefore;
    const Observed observed(t->endpoint, t->buffer, t->length, &t->actual_length, early);
    t->status =
        statusOf(bulk(t->dev_handle, t->endpoint, t->buffer, t->length, &t->actual_length, early));
  }
  if (t->callback) t->callback(t);
}

std::vector<State::Submitted>::iterator findInFlight(const libusb_transfer* t) {
  std::vector<State::Submitted>& f = state().inFlight;
  return std::find_if(f.begin(), f.end(),
                      [t](const State::Submitted& s) { return s.transfer == t; });
}
}  // namespace

void attach(Linker* linker) { attachAfter(linker, 0); }
void attachAfter(Linker* linker, long ms) {
  state().linker = linker;
  state().pluggedAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}
void setHotplug(bool available) { state().hotplug = available; }
void setFailures(const Failures& failures) { state().failures = failures; }
const Calls& calls() { return state().calls; }
void observeTransfers(void (*observer)(const Transfer&)) { state().observer = observer; }
int transfersInFlight() { return static_cast<int>(state().inFlight.size()); }

void reset() {
  State& s = state();
  s.linker = nullptr;
  s.pluggedAt = {};
  s.hotplug = true;
  s.plugCallback = nullptr;
  s.plugUserData = nullptr;
  s.failures = Failures{};
  s.calls = Calls{};
  s.handle = libusb_device_handle{};
  s.observer = nullptr;
  s.inFlight.clear();
  s.outs = 0;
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

// A version no real library has, so that a report made in-process says so.
const struct libusb_version* libusb_get_version(void) {
  static const libusb_version version = {1, 0, 0, 0, "", "in-process stand-in"};
  return &version;
}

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
  return sim::fakeusb::bulk(h, endpoint, data, length, actual_length ? actual_length : &ignored);
}

libusb_transfer* libusb_alloc_transfer(int iso_packets) {
  if (iso_packets < 0) return nullptr;
  ++state().calls.allocated;
  const size_t size = sizeof(libusb_transfer) +
                      sizeof(libusb_iso_packet_descriptor) * static_cast<size_t>(iso_packets);
  return static_cast<libusb_transfer*>(std::calloc(1, size));
}

// Freeing a transfer in flight is the program's fault: counted, and the
// transfer forgotten so nothing touches it later.
void libusb_free_transfer(libusb_transfer* transfer) {
  if (!transfer) return;
  ++state().calls.freed;
  const auto it = sim::fakeusb::findInFlight(transfer);
  if (it != state().inFlight.end()) {
    ++state().calls.misuse;
    state().inFlight.erase(it);
  }
  std::free(transfer);
}

int libusb_submit_transfer(libusb_transfer* transfer) {
  ++state().calls.bulk;
  state().calls.lastTimeout = transfer->timeout;
  if (!sim::fakeusb::usable(transfer->dev_handle)) return LIBUSB_ERROR_INVALID_PARAM;
  if (transfer->type != LIBUSB_TRANSFER_TYPE_BULK ||
      sim::fakeusb::findInFlight(transfer) != state().inFlight.end()) {
    ++state().calls.misuse;
    return LIBUSB_ERROR_BUSY;
  }
  if (sim::fakeusb::gone()) return LIBUSB_ERROR_NO_DEVICE;
  state().inFlight.push_back({transfer, state().outs, false});
  return 0;
}

int libusb_cancel_transfer(libusb_transfer* transfer) {
  const auto it = sim::fakeusb::findInFlight(transfer);
  if (it == state().inFlight.end() || it->cancelled) return LIBUSB_ERROR_NOT_FOUND;
  it->cancelled = true;
  return 0;
}

// Ends every transfer in flight, in the order they were submitted.
int libusb_handle_events_timeout_completed(libusb_context*, struct timeval*, int* completed) {
  if (completed && *completed) return 0;
  auto& ending = state().ending;
  ending.assign(state().inFlight.begin(), state().inFlight.end());
  state().inFlight.clear();
  for (const auto& s : ending) sim::fakeusb::end(s);
  sim::fakeusb::deliverPlugEvent();
  return 0;
}

int libusb_has_capability(uint32_t capability) {
  if (capability == LIBUSB_CAP_HAS_CAPABILITY) return 1;
  return capability == LIBUSB_CAP_HAS_HOTPLUG && state().hotplug ? 1 : 0;
}

// One callback at a time, which is all the program registers; a new
// registration replaces it (the context it was made on has ended by then).
int libusb_hotplug_register_callback(libusb_context*, int, int, int, int, int,
                                     libusb_hotplug_callback_fn cb_fn, void* user_data,
                                     libusb_hotplug_callback_handle* callback_handle) {
  if (!state().hotplug) return LIBUSB_ERROR_NOT_SUPPORTED;
  state().plugCallback = cb_fn;
  state().plugUserData = user_data;
  state().reportedPresent = !sim::fakeusb::gone();
  if (callback_handle) *callback_handle = 1;
  return LIBUSB_SUCCESS;
}

void libusb_hotplug_deregister_callback(libusb_context*, libusb_hotplug_callback_handle) {
  state().plugCallback = nullptr;
}

}  // extern "C"
