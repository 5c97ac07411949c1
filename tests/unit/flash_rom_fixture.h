#pragma once
// Flash ROM against the emulated linker and cartridge, in-process: a preset
// cartridge behind the linker, ROM files in the temporary folder, the log and
// the requests the linker received, by phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cart/settings.h"
#include "link/chip_address.h"
#include "link/connection.h"
#include "link/packets.h"
#include "link/usb_link.h"
#include "ops/flash_rom.h"
#include "sim/cartridge.h"
#include "sim/fake_libusb.h"
#include "support/emulated_cart_test.h"

using Bytes = std::vector<unsigned char>;

constexpr unsigned int MBIT = 131072;

inline Bytes makeImage(size_t size, unsigned int seed) {
  std::mt19937 gen(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<unsigned char>(gen());
  return out;
}

// Of the first `requests` requests of `size` bytes the image makes (bytes at
// Write_N 1), those made only of 0xFF: the erase left them so, and they are
// not sent.
inline size_t erasedRequests(const Bytes& image, size_t size, size_t requests) {
  size_t erased = 0;
  for (size_t i = 0; i < requests && i * size < image.size(); ++i) {
    const auto from = image.begin() + static_cast<long>(i * size);
    const auto to = image.begin() + static_cast<long>(std::min(image.size(), (i + 1) * size));
    erased += std::all_of(from, to, [](unsigned char b) { return b == 0xFF; }) ? 1 : 0;
  }
  return erased;
}

// The turbo byte mode never polls: on a real cartridge each USB exchange
// outlasts a byte program many times over. The emulated chips count time in
// reads only, so here a program has to complete at once.
inline sim::PresetOptions turboByteTiming() {
  sim::PresetOptions options;
  options.timing.programReads = 0;
  return options;
}

class FlashRomTest : public EmulatedCartTest {
 protected:
  void SetUp() override {
    EmulatedCartTest::SetUp();
    fe.onProgressOpen = [this](const std::string& title) {
      phaseStart_[title] = recorder.all().size();
      if (onPhase) onPhase(title);
    };
  }

  // Plugs in a linker holding the preset; `wrap` may put a bus of the test's
  // own between the linker and the cartridge.
  void plug(const std::string& preset, const sim::PresetOptions& options = {},
            std::function<sim::CartBus*(sim::Cartridge&)> wrap = nullptr) {
    std::string error;
    std::unique_ptr<sim::Cartridge> cart = sim::makePreset(preset, options, &error);
    ASSERT_TRUE(cart) << error;
    sim::CartBus* front = wrap ? wrap(*cart) : nullptr;
    ASSERT_TRUE(insert(std::move(cart), front));
  }

  // One Flash ROM run on the given file, with a fresh log and request record.
  Outcome flash(const std::string& path) {
    fe.answerFile(path);
    log.clear();
    recorder.clear();
    phaseStart_.clear();
    return flashRom(fe, flashOptions);
  }
  Outcome flashImage(const Bytes& image) { return flash(makeFile("image.ngp", image)); }

  // The requests made from the opening of the named progress window on.
  std::vector<LinkerRequest> requestsSince(const std::string& title) const {
    auto it = phaseStart_.find(title);
    if (it == phaseStart_.end()) return {};
    const auto& all = recorder.all();
    return {all.begin() + static_cast<long>(it->second), all.end()};
  }
  // Runs `action` when the named progress window opens.
  void atPhase(const std::string& title, std::function<void()> action) {
    onPhase = [title, action](const std::string& t) {
      if (t == title) action();
    };
  }

  Bytes chipContents(int chip) { return cart().chip(chip)->contents(); }
  bool logged(const std::string& line) const { return log.contains(line); }
  bool loggedPrefix(const std::string& prefix) const {
    for (const auto& l : log.lines())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> lastLines(size_t n) const {
    const auto& all = log.lines();
    return {all.end() - static_cast<long>(std::min(n, all.size())), all.end()};
  }
  // The line after a flash that left the cartridge erased or partly written.
  static std::string mendLine(const std::string& file = "image.ngp") {
    return "To mend the cartridge, flash '" + file +
           "' again: rewriting only the changed blocks is enough.";
  }
  // How a run ends that wrote every byte and read it all back equal.
  std::vector<std::string> doneLines() const {
    return {"Flashing done.", "The cartridge now equals the file."};
  }
  std::string logText() const {
    std::string all;
    for (const auto& l : log.lines()) all += l + "\n";
    return all;
  }

  std::map<std::string, size_t> phaseStart_;
  std::function<void(const std::string&)> onPhase;
  OperationOptions flashOptions;  // the GUI's unless a test changes them
};

// The cartridge after a good flash of `image` with nothing skipped: the
// image, then erased flash.
inline Bytes expectedFlash(const Bytes& image, size_t flashSize) {
  Bytes out(flashSize, 0xFF);
  std::copy(image.begin(), image.begin() + std::min(image.size(), flashSize), out.begin());
  return out;
}
