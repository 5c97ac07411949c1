// Any bytes at all, as a list of known dumps: first to the scan of start
// tags, whose verdict must not depend on where the text is cut into pieces,
// then as a file to the list reader. Beyond the sanitizers' own checks, what
// the reader accepts must show no control character in a description and
// give checksums in lower case.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "link/log.h"
#include "ops/frontend.h"
#include "ops/known_dumps.h"
#include "ops/xml_tag_scan.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Asks nothing and never stops the reader.
class QuietFrontend : public Frontend {
 public:
  std::string chooseFile(const char*, const char*, FileMode, const char*) override { return {}; }
  unsigned int askNumber(const char*) override { return NO_NUMBER; }
  void progressOpen(const char*, unsigned long, Unit) override {}
  void progressSet(unsigned long) override {}
  void handleEvents() override {}
  bool progressShown() override { return true; }
  void progressClose() override {}
};

// A small maximum, so that inputs reach it; the verdict at once, in two
// pieces and a byte at a time must agree.
void checkScan(const char* text, std::size_t size) {
  constexpr int MAX = 3;
  StartTagScanner whole(MAX), split(MAX), bytewise(MAX);
  const bool wholeOk = whole.feed(text, size);
  const std::size_t cut = size ? static_cast<unsigned char>(text[0]) % size : 0;
  const bool splitOk = split.feed(text, cut) && split.feed(text + cut, size - cut);
  bool bytewiseOk = true;
  for (std::size_t i = 0; i < size && bytewiseOk; ++i) bytewiseOk = bytewise.feed(text + i, 1);
  require(wholeOk == splitOk && wholeOk == bytewiseOk);
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void checkAccepted(const std::vector<KnownDump>& dumps) {
  for (const KnownDump& d : dumps) {
    const std::string& text = d.description;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      require(!isControl(c) && !(c == 0xC2 && next >= 0x80 && next <= 0x9F));
    }
    for (char c : d.sha1) require(!(c >= 'A' && c <= 'Z'));
  }
}

const std::string& listPath() {
  static const std::string path = "/tmp/dump_list_fuzz_" + std::to_string(getpid()) + ".xml";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    setLogSink([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  checkScan(reinterpret_cast<const char*>(data), size);
  std::FILE* file = std::fopen(listPath().c_str(), "wb");
  if (!file) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  QuietFrontend fe;
  std::vector<KnownDump> dumps;
  if (loadDumpList(fe, listPath(), &dumps)) checkAccepted(dumps);
  std::remove(listPath().c_str());
  return 0;
}
