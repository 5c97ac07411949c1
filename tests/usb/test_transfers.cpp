// Transfers through the real libusb against the virtual device: data arrives
// intact and in order, a short packet and an unplug are reported as on
// hardware.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/packets.h"
#include "link/transfers.h"
#include "link/usb_exchange.h"
#include "virtual_linker_fixture.h"

namespace {

using Lines = std::vector<std::string>;
const Lines kNoDevice = {"", "Error: LIBUSB_ERROR_NO_DEVICE",
                         "No such device (it may have been disconnected).", LINKER_GONE_LINE};
constexpr unsigned char kUntouched = 0xAA;

class Transfers : public VirtualLinkerTest {
 protected:
  void SetUp() override {
    for (unsigned char chip = 0; chip < 2; ++chip) {
      std::vector<unsigned char>& m = bus_.memory(chip);
      for (size_t i = 0; i < m.size(); ++i)
        m[i] = static_cast<unsigned char>(i * 7 + i / 256 + chip);
    }
    openReady();
  }
  void faultOn(int opcode, sim::FaultKind kind, int arg = 0, int packet = 0) {
    sim::Fault f;
    f.kind = kind;
    f.opcode = opcode;
    f.arg = arg;
    f.packet = packet;
    auto lock = usb_->lockLinker();
    linker_.addFault(f);
  }
  void unplugAfter(long transfers) {
    auto lock = usb_->lockLinker();
    linker_.unplugAfter(transfers);
  }
  bool sameAsChip(const std::vector<unsigned char>& dest, size_t from, size_t to,
                  unsigned char chip, unsigned int offset) {
    return std::equal(dest.begin() + from, dest.begin() + to,
                      bus_.memory(chip).begin() + offset + from);
  }
};

TEST_F(Transfers, Read64xNBringsEveryPacketInOrder) {
  std::vector<unsigned char> dest(128 * 64, kUntouched);
  EXPECT_TRUE(read_64xN_bytes(dest.data(), 0x2000, 1, 128));
  EXPECT_TRUE(sameAsChip(dest, 0, dest.size(), 1, 0x2000));
  EXPECT_EQ(log_.lines(), Lines{});
}

TEST_F(Transfers, ShortSixthPacketStopsTheRead) {
  faultOn(OP_READ64XN, sim::FaultKind::ShortReply, 10, 5);
  std::vector<unsigned char> dest(128 * 64, kUntouched);
  EXPECT_FALSE(read_64xN_bytes(dest.data(), 0x2000, 0, 128));
  EXPECT_EQ(log_.lines(), Lines{"libusb_bulk_transfer fail (addr=0x2000)"});
  EXPECT_TRUE(sameAsChip(dest, 0, 5 * 64, 0, 0x2000));
  EXPECT_TRUE(std::all_of(dest.begin() + 6 * 64, dest.end(),
                          [](unsigned char b) { return b == kUntouched; }));
}

TEST_F(Transfers, UnplugMidReadFailsThisAndEveryLaterTransfer) {
  unplugAfter(3);  // the command and two data packets get through
  std::vector<unsigned char> dest(8 * 64, kUntouched);
  EXPECT_FALSE(read_64xN_bytes(dest.data(), 0x100, 0, 8));
  EXPECT_TRUE(sameAsChip(dest, 0, 2 * 64, 0, 0x100));
  EXPECT_EQ(log_.lines(), kNoDevice);

  log_.clear();
  const int submitted = usb_->counts().submit;
  EXPECT_FALSE(write_byte(0x5555, 0xAA, 0));
  EXPECT_EQ(log_.lines(), Lines{});  // told once already; nothing is sent
  EXPECT_EQ(usb_->counts().submit, submitted);
}

// The reply never comes and the device leaves while libusb waits for it: the
// waiting transfer ends with "no device", not with a time-out.
TEST_F(Transfers, UnplugWhileWaitingForAReplyEndsTheWait) {
  faultOn(OP_READ, sim::FaultKind::Silence);
  unplugAfter(2);
  EXPECT_EQ(read_byte(0x5555, 0), 0);
  EXPECT_EQ(log_.lines(), kNoDevice);
  EXPECT_EQ(usb_->counts().discard, 0);
}

TEST_F(Transfers, EachRequestIsOneUrbEachWay) {
  std::vector<unsigned char> data(16 * 64, 0x00);
  std::vector<unsigned char> dest(128 * 64, kUntouched);
  const int submitted = usb_->counts().submit;
  EXPECT_TRUE(flash_write_64xN_bytes(0x100, data.data(), 0, 16, 0));
  EXPECT_TRUE(read_64xN_bytes(dest.data(), 0x100, 0, 128));
  EXPECT_EQ(usb_->counts().submit - submitted, 4);
  EXPECT_TRUE(sameAsChip(dest, 0, 16 * 64, 0, 0x100));
  EXPECT_EQ(log_.lines(), Lines{});
}

// The packets a short one left behind are read off before the next request,
// so the run goes on with its own replies.
TEST_F(Transfers, LeftoverPacketsAreDrainedBeforeTheNextRequest) {
  faultOn(OP_READ64XN, sim::FaultKind::ShortReply, 10, 5);
  std::vector<unsigned char> dest(128 * 64, kUntouched);
  EXPECT_FALSE(read_64xN_bytes(dest.data(), 0x2000, 0, 128));
  {
    auto lock = usb_->lockLinker();
    linker_.clearFaults();
  }
  log_.clear();
  EXPECT_EQ(read_byte(0x10, 1), bus_.memory(1)[0x10]);
  EXPECT_TRUE(read_64xN_bytes(dest.data(), 0x40, 0, 2));
  EXPECT_TRUE(sameAsChip(dest, 0, 2 * 64, 0, 0x40));
  EXPECT_EQ(log_.lines(), Lines{});
}

}  // namespace
