#include <gtest/gtest.h>
#include <libusb.h>

#include <utility>
#include <vector>

#include "link/packets.h"
#include "sim/fake_libusb.h"
#include "sim/ram_bus.h"

namespace {

class FakeLibusbTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::fakeusb::reset(); }
  void TearDown() override { sim::fakeusb::reset(); }

  // Attaches the linker and opens it; the handle may be null, which callers that care check for
  // themselves.
  libusb_device_handle* openLinker() {
    sim::fakeusb::attach(&linker);
    return libusb_open_device_with_vid_pid(nullptr, 0x20A0, 0x4178);
  }
  int out(libusb_device_handle* h, int* transferred) {
    // Built anew for each request, because in() puts its replies into the same buffer.
    build_getversion_command(buf);
    return libusb_bulk_transfer(h, 0x02, buf, PACKET_SIZE, transferred, 2000);
  }
  int in(libusb_device_handle* h, int* transferred) {
    return libusb_bulk_transfer(h, 0x81, buf, PACKET_SIZE, transferred, 2000);
  }

  // Must stay above the linker, which is constructed on it; members are built in the order they
  // are declared.
  sim::RamBus bus{0x10000};
  sim::Linker linker{bus};
  unsigned char buf[PACKET_SIZE] = {};
};

TEST_F(FakeLibusbTest, OpensOnlyAnAttachedLinkerByItsIds) {
  EXPECT_EQ(libusb_open_device_with_vid_pid(nullptr, 0x20A0, 0x4178), nullptr);
  sim::fakeusb::attach(&linker);
  EXPECT_EQ(libusb_open_device_with_vid_pid(nullptr, 0x20A0, 0x4179), nullptr);
  EXPECT_EQ(libusb_open_device_with_vid_pid(nullptr, 0x20A1, 0x4178), nullptr);
  linker.unplugNow();
  EXPECT_EQ(libusb_open_device_with_vid_pid(nullptr, 0x20A0, 0x4178), nullptr);
  // The failed attempts count too: two without a usable linker and two with a wrong id.
  EXPECT_EQ(sim::fakeusb::calls().open, 4);
}

// The benchmark's bus model counts on each transfer's endpoint and the bytes
// it really moved, a time-out's none included; its replay on what was asked.
TEST_F(FakeLibusbTest, TheObserverSeesEveryTransferWithWhatItMoved) {
  // Static, so that the lambda can reach it without a capture; cleared because it would otherwise
  // keep its entries if the test is repeated.
  static std::vector<std::pair<int, int>> seen;
  seen.clear();
  sim::fakeusb::observeTransfers([](const sim::fakeusb::Transfer& t) {
    seen.emplace_back(t.endpoint, t.bytes);
    EXPECT_EQ(t.length, PACKET_SIZE);
    EXPECT_NE(t.data, nullptr);
  });
  libusb_device_handle* h = openLinker();
  int n = 0;
  out(h, &n);
  in(h, &n);
  in(h, &n);
  // One request yields one reply, so the second IN transfer times out. It is still observed, with
  // 0 bytes moved.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0x02, 64}, {0x81, 64}, {0x81, 0}}));
  sim::fakeusb::reset();
  out(h, &n);
  EXPECT_EQ(seen.size(), 3u) << "reset forgets the observer";
}

// user_data must point to an int. The tests pass the same int as the completion flag of the event
// call.
void LIBUSB_CALL markEnded(libusb_transfer* t) { *static_cast<int*>(t->user_data) = 1; }

// A submitted IN transfer meets the linker only when events are handled, so
// one submitted before the request finds the request's reply; it ends as a
// synchronous transfer would, or cancelled without polling the linker.
TEST_F(FakeLibusbTest, ASubmittedInTransferEndsWhenEventsAreHandled) {
  static std::vector<bool> early;
  early.clear();
  sim::fakeusb::observeTransfers(
      [](const sim::fakeusb::Transfer& t) { early.push_back(t.submittedBeforeOut); });
  libusb_device_handle* h = openLinker();
  libusb_transfer* t = libusb_alloc_transfer(0);
  ASSERT_NE(t, nullptr);
  // Kept apart from buf, which out() fills while this transfer is in flight.
  unsigned char reply[PACKET_SIZE] = {};
  int ended = 0;
  libusb_fill_bulk_transfer(t, h, 0x81, reply, PACKET_SIZE, markEnded, &ended, 2000);
  // The transfer goes in before the request, and ended must still be 0 after the request, which
  // shows that the callback waits for the event call.
  auto submitAndEnd = [&](bool withRequest) {
    ended = 0;
    EXPECT_EQ(libusb_submit_transfer(t), 0);
    int n = 0;
    if (withRequest) {
      EXPECT_EQ(out(h, &n), 0);
    }
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(libusb_handle_events_timeout_completed(nullptr, nullptr, &ended), 0);
    EXPECT_EQ(ended, 1);
  };

  submitAndEnd(true);
  EXPECT_EQ(t->status, LIBUSB_TRANSFER_COMPLETED);
  EXPECT_EQ(t->actual_length, PACKET_SIZE);
  EXPECT_EQ(reply[2], 13);
  submitAndEnd(false);  // nothing to read: the stand-in's time-out is at once
  EXPECT_EQ(t->status, LIBUSB_TRANSFER_TIMED_OUT);
  EXPECT_EQ(t->actual_length, 0);
  // The entries are the request, the IN transfer submitted ahead of it, and the IN transfer that
  // had no request after it.
  EXPECT_EQ(early, (std::vector<bool>{false, true, false}));

  ended = 0;
  ASSERT_EQ(libusb_submit_transfer(t), 0);
  EXPECT_EQ(libusb_submit_transfer(t), LIBUSB_ERROR_BUSY);
  EXPECT_EQ(libusb_cancel_transfer(t), 0);
  EXPECT_EQ(libusb_cancel_transfer(t), LIBUSB_ERROR_NOT_FOUND);
  int n = 0;
  out(h, &n);
  // Counted after the request has gone out, so a difference later could come from the event call
  // alone. The reply must stay pending, since a cancelled transfer may not take it.
  const long packets = linker.packets();
  libusb_handle_events_timeout_completed(nullptr, nullptr, &ended);
  EXPECT_EQ(t->status, LIBUSB_TRANSFER_CANCELLED);
  EXPECT_EQ(linker.packets(), packets);
  EXPECT_EQ(linker.pendingReplies(), 1);
  EXPECT_EQ(sim::fakeusb::transfersInFlight(), 0);

  linker.unplugNow();
  EXPECT_EQ(libusb_submit_transfer(t), LIBUSB_ERROR_NO_DEVICE);
  libusb_free_transfer(t);
  const sim::fakeusb::Calls& c = sim::fakeusb::calls();
  EXPECT_EQ(c.allocated, 1);
  EXPECT_EQ(c.freed, 1);
  // The second cancel and the submit to an unplugged linker fail as well but aren't counted as
  // misuse.
  EXPECT_EQ(c.misuse, 1);  // the second submit
}

TEST_F(FakeLibusbTest, AWholeSessionReachesTheLinker) {
  libusb_context* ctx = nullptr;
  ASSERT_EQ(libusb_init(&ctx), 0);
  EXPECT_NE(ctx, nullptr);
  sim::fakeusb::attach(&linker);
  libusb_device_handle* h = libusb_open_device_with_vid_pid(ctx, 0x20A0, 0x4178);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(libusb_set_configuration(h, 1), 0);
  EXPECT_EQ(libusb_claim_interface(h, 0), 0);

  int n = -1;
  EXPECT_EQ(out(h, &n), 0);
  EXPECT_EQ(n, PACKET_SIZE);
  EXPECT_EQ(in(h, &n), 0);
  EXPECT_EQ(n, PACKET_SIZE);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[2], 13);
  EXPECT_EQ(in(h, &n), LIBUSB_ERROR_TIMEOUT);  // nothing pending: no waiting
  EXPECT_EQ(n, 0);

  EXPECT_EQ(libusb_release_interface(h, 0), 0);
  EXPECT_EQ(libusb_reset_device(h), 0);
  libusb_close(h);
  libusb_exit(ctx);
  const sim::fakeusb::Calls& c = sim::fakeusb::calls();
  EXPECT_EQ(c.init, 1);
  EXPECT_EQ(c.open, 1);
  EXPECT_EQ(c.setConfiguration, 1);
  EXPECT_EQ(c.claim, 1);
  // One request and two reads; the read that timed out is counted as well.
  EXPECT_EQ(c.bulk, 3);
  EXPECT_EQ(c.lastTimeout, 2000u);
  EXPECT_EQ(c.release, 1);
  EXPECT_EQ(c.reset, 1);
  EXPECT_EQ(c.close, 1);
  EXPECT_EQ(c.exit, 1);
  EXPECT_EQ(c.misuse, 0);
}

TEST_F(FakeLibusbTest, ShortReplyIsSuccessWithTheShortCount) {
  // The last value is the length the reply is cut to, one byte below a full packet.
  linker.addFault({sim::FaultKind::ShortReply, OP_GETVERSION, 0, -1, 63});
  libusb_device_handle* h = openLinker();
  int n = -1;
  ASSERT_EQ(out(h, &n), 0);
  EXPECT_EQ(in(h, &n), 0);
  EXPECT_EQ(n, 63);
}

TEST_F(FakeLibusbTest, UnpluggedLinkerIsNoDevice) {
  libusb_device_handle* h = openLinker();
  ASSERT_NE(h, nullptr);
  int n = -1;
  ASSERT_EQ(out(h, &n), 0);
  linker.unplugNow();
  EXPECT_EQ(in(h, &n), LIBUSB_ERROR_NO_DEVICE);
  EXPECT_EQ(out(h, &n), LIBUSB_ERROR_NO_DEVICE);
  // The count still held a full packet from the first request, so a failed transfer has to set it
  // to 0.
  EXPECT_EQ(n, 0);
  // Shutdown still goes through without harm.
  EXPECT_NE(libusb_reset_device(h), 0);
  libusb_close(h);
  EXPECT_EQ(sim::fakeusb::calls().misuse, 0);
}

TEST_F(FakeLibusbTest, UnplugMidExchangeFailsTheNextTransfer) {
  // Lets one transfer through, so the request succeeds and the read of its reply finds no device.
  linker.unplugAfter(1);
  libusb_device_handle* h = openLinker();
  int n = -1;
  EXPECT_EQ(out(h, &n), 0);
  EXPECT_EQ(in(h, &n), LIBUSB_ERROR_NO_DEVICE);
}

TEST_F(FakeLibusbTest, ConfiguredFailuresComeBack) {
  // The codes apply to init, set configuration and claim, in that order. Opening has no entry here
  // and still works after the failed init, as it is called with a null context.
  sim::fakeusb::setFailures({LIBUSB_ERROR_OTHER, LIBUSB_ERROR_BUSY, LIBUSB_ERROR_ACCESS});
  libusb_context* ctx = nullptr;
  EXPECT_EQ(libusb_init(&ctx), LIBUSB_ERROR_OTHER);
  libusb_device_handle* h = openLinker();
  EXPECT_EQ(libusb_set_configuration(h, 1), LIBUSB_ERROR_BUSY);
  EXPECT_EQ(libusb_claim_interface(h, 0), LIBUSB_ERROR_ACCESS);
  sim::fakeusb::setFailures({});
  EXPECT_EQ(libusb_set_configuration(h, 2), LIBUSB_ERROR_NOT_FOUND);
  EXPECT_EQ(libusb_claim_interface(h, 1), LIBUSB_ERROR_NOT_FOUND);
  EXPECT_EQ(libusb_claim_interface(h, 0), 0);
}

TEST_F(FakeLibusbTest, UseOfAClosedHandleOrWrongEndpointIsCounted) {
  libusb_device_handle* h = openLinker();
  int n = -1;
  EXPECT_EQ(libusb_bulk_transfer(h, 0x01, buf, PACKET_SIZE, &n, 2000), LIBUSB_ERROR_NOT_FOUND);
  libusb_close(h);
  EXPECT_LT(out(h, &n), 0);
  EXPECT_LT(libusb_release_interface(h, 0), 0);
  // The wrong endpoint, the transfer on a closed handle and the release on a closed handle. None
  // of them may reach the linker, so its packet count stays 0.
  EXPECT_EQ(sim::fakeusb::calls().misuse, 3);
  EXPECT_EQ(linker.packets(), 0);
}

}  // namespace
