#pragma once
// Flash ROM against the emulated linker and cartridge, in-process: a preset
// cartridge behind the linker, ROM files in a scratch folder, the log and the
// requests the linker received.
#include <gtest/gtest.h>
#include <algorithm>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cart/cart_state.h"
#include "cart/clock.h"
#include "cart/settings.h"
#include "link/chip_address.h"
#include "link/connection.h"
#include "link/packets.h"
#include "ops/flash_rom.h"
#include "sim/cartridge.h"
#include "sim/fake_libusb.h"
#include "sim/linker.h"
#include "support/log_capture.h"
#include "support/scripted_frontend.h"

using Bytes = std::vector<unsigned char>;

constexpr unsigned int MBIT = 131072;

inline Bytes makeImage(size_t size, unsigned int seed) {
  std::mt19937 gen(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<unsigned char>(gen());
  return out;
}

// The turbo byte mode never polls: on a real cartridge each USB exchange
// outlasts a byte program many times over. The emulated chips count time in
// reads only, so here a program has to complete at once.
inline sim::PresetOptions turboByteTiming() {
  sim::PresetOptions options;
  options.timing.programReads = 0;
  return options;
}

// What the linker was asked to do, decoded from the host's OUT packets.
struct LinkerRequest {
  unsigned char opcode;
  unsigned char chip;
  unsigned int offset;
  unsigned int bytes;  // data bytes the request carries (flash writes)
  unsigned char data;  // byte written (write_byte)
  unsigned char turbo;
};

class RequestLog {
 public:
  void onPacket(bool toLinker, const unsigned char* p, int len) {
    if (!toLinker || len < 9) return;
    if (dataPackets_ > 0) {  // headerless data of a flash-write-64xN
      --dataPackets_;
      return;
    }
    LinkerRequest r{p[0], p[5], (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3], 0, p[4],
                    p[8]};
    if (r.opcode == OP_FLASH_WRITE_32) r.bytes = 32;
    if (r.opcode == OP_FLASH_WRITE_N) r.bytes = p[7];
    if (r.opcode == OP_FLASH_WRITE64XN) {
      r.bytes = 64u * p[6];
      dataPackets_ = p[6];
    }
    requests.push_back(r);
  }
  std::vector<LinkerRequest> only(unsigned char opcode) const {
    std::vector<LinkerRequest> out;
    for (const auto& r : requests)
      if (r.opcode == opcode) out.push_back(r);
    return out;
  }
  size_t flashWrites() const {
    return only(OP_FLASH_WRITE_32).size() + only(OP_FLASH_WRITE_N).size() +
           only(OP_FLASH_WRITE64XN).size();
  }
  std::vector<LinkerRequest> requests;

 private:
  int dataPackets_ = 0;
};

// A front end that also lets a test act when a progress window opens (the
// erase phase's "Erasing Cartridge", the write phase's "Writing Cartridge"),
// e.g. to break the link there.
class HookedFrontend : public ScriptedFrontend {
 public:
  std::function<void(const std::string& title)> onProgressOpen;
  void progressOpen(const char* title, unsigned long totalBytes) override {
    ScriptedFrontend::progressOpen(title, totalBytes);
    if (onProgressOpen) onProgressOpen(title);
  }
};

class FlashRomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    resetCartState();
    sim::fakeusb::reset();
    char tmpl[] = "/tmp/vt_flash_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fe_.onProgressOpen = [this](const std::string& title) {
      phaseStart_[title] = requests_.requests.size();
      if (onPhase) onPhase(title);
    };
  }
  void TearDown() override {
    closeLinker();
    sim::fakeusb::reset();
    setMonotonicClockForTests(nullptr);
    for (const auto& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }

  // Plugs in a linker holding the preset; `wrap` may put a bus of the test's
  // own between the linker and the cartridge.
  void plug(const std::string& preset, const sim::PresetOptions& options = {},
            std::function<sim::CartBus*(sim::Cartridge&)> wrap = nullptr) {
    std::string error;
    cart_ = sim::makePreset(preset, options, &error);
    ASSERT_TRUE(cart_) << error;
    sim::CartBus* bus = wrap ? wrap(*cart_) : cart_.get();
    linker_ = std::make_unique<sim::Linker>(*bus);
    linker_->setTrace([this](bool out, const unsigned char* p, int len) {
      requests_.onPacket(out, p, len);
    });
    sim::fakeusb::attach(linker_.get());
    ASSERT_TRUE(openLinker());
  }

  std::string writeFile(const std::string& name, const Bytes& bytes) {
    std::string path = dir_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    files_.push_back(path);
    return path;
  }

  // One Flash ROM run on the given file, with a fresh log and request record.
  bool flash(const std::string& path) {
    fe_.answerFile(path);
    log_.clear();
    requests_.requests.clear();
    phaseStart_.clear();
    return flashRom(fe_, options_);
  }
  bool flashImage(const Bytes& image) { return flash(writeFile("image.ngp", image)); }

  // The requests made from the opening of the named progress window on.
  std::vector<LinkerRequest> requestsSince(const std::string& title) const {
    auto it = phaseStart_.find(title);
    if (it == phaseStart_.end()) return {};
    return {requests_.requests.begin() + static_cast<long>(it->second), requests_.requests.end()};
  }
  // Runs `action` when the named progress window opens.
  void atPhase(const std::string& title, std::function<void()> action) {
    onPhase = [title, action](const std::string& t) {
      if (t == title) action();
    };
  }

  Bytes chipContents(int chip) const { return cart_->chip(chip)->contents(); }
  bool logged(const std::string& line) const { return log_.contains(line); }
  bool loggedPrefix(const std::string& prefix) const {
    for (const auto& l : log_.lines())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> lastLines(size_t n) const {
    const auto& all = log_.lines();
    return {all.end() - static_cast<long>(std::min(n, all.size())), all.end()};
  }
  // How a run ends that wrote every byte and read it all back equal.
  std::vector<std::string> doneLines() const {
    return {"Flashing done.", "The cartridge now equals the file."};
  }
  std::string logText() const {
    std::string all;
    for (const auto& l : log_.lines()) all += l + "\n";
    return all;
  }

  std::string dir_;
  std::vector<std::string> files_;
  std::unique_ptr<sim::Cartridge> cart_;
  std::unique_ptr<sim::Linker> linker_;
  RequestLog requests_;
  LogCapture log_;
  HookedFrontend fe_;
  OperationOptions options_;  // the GUI's unless a test changes them
  std::map<std::string, size_t> phaseStart_;
  std::function<void(const std::string&)> onPhase;
};

// The cartridge after a good flash of `image` with nothing skipped: the
// image, then erased flash.
inline Bytes expectedFlash(const Bytes& image, size_t flashSize) {
  Bytes out(flashSize, 0xFF);
  std::copy(image.begin(), image.begin() + std::min(image.size(), flashSize), out.begin());
  return out;
}
