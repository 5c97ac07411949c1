// The check-up: its lines on a good set-up, what it says of each fault it
// finds, that it never erases or programs, and its report.
#include <libusb.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cart/clock.h"
#include "link/connection.h"
#include "link/packets.h"
#include "ops/doctor.h"
#include "sim/fake_libusb.h"
#include "sim/flaky_contacts.h"
#include "support/emulated_cart_test.h"
#include "support/scratch_dir.h"

namespace {

using Lines = std::vector<std::string>;

// The faked time in seconds. Each reading moves it on by g_step, so a measured span depends on the
// number of readings, not on how fast the test runs.
double g_clock = 0.0;
double g_step = 0.0;
double steppingClock() { return g_clock += g_step; }

// A whole log line, indent included: the seven spaces put the advice under the text that follows a
// tag such as "[FAIL] ".
const char* const kCleanContacts =
    "       What to do: Clean the cartridge's contacts (isopropyl alcohol on a cotton bud, let it "
    "dry), reseat the cartridge firmly, and run doctor again.";

// Runs the check-up against the emulated linker under a stepped clock. A test inserts a cartridge,
// arranges its fault or rate, then calls run and reads the log.
class DoctorTest : public EmulatedCartTest {
 protected:
  void SetUp() override {
    EmulatedCartTest::SetUp();
    g_clock = 0.0;
    // Both reads of 64 KiB, timed by two readings: 0.1 s, a full-speed rate.
    g_step = 0.1;
    setMonotonicClockForTests(steppingClock);
  }
  void TearDown() override {
    // The clock hook outlives the fixture object, so it is taken out here; otherwise later tests
    // in the same program would still read the stepped time.
    setMonotonicClockForTests(nullptr);
    EmulatedCartTest::TearDown();
  }

  // The preset in the linker, not yet opened: the check-up opens it.
  void plugIn(const std::string& preset, const sim::PresetOptions& options = {}) {
    ASSERT_TRUE(insert(preset, options));
    unplugConnection();
  }
  // Closes the linker and drops the lines and requests of the insertion. The tests that compare
  // the whole log, or expect no request at all, depend on both being empty here.
  void unplugConnection() {
    closeLinker();
    log.clear();
    recorder.clear();
  }

  Outcome run(const OperationOptions& options = {}) { return checkUpLinker(fe, options); }

  // The lines that carry a verdict.
  Lines verdicts() const {
    Lines out;
    // The opening bracket of the tag marks a verdict; advice lines start with spaces, the summary
    // with a letter.
    for (const std::string& line : log.lines())
      if (line.compare(0, 1, "[") == 0) out.push_back(line);
    return out;
  }
};

TEST_F(DoctorTest, AGoodSetUpPassesEveryCheckAndSaysWhatTheCartridgeIs) {
  plugIn("official-2x16m");
  EXPECT_EQ(run(), Outcome::Done);
  // The whole log is compared, so a new, reworded or moved line breaks this test. Ten lines carry
  // a tag, the ten of the summary; the untagged ones do not count as checks.
  EXPECT_EQ(
      log.lines(),
      (Lines{
          "Check-up of the linker and the cartridge: it reads only, nothing is erased or written.",
          "[ ok ] USB library: libusb 1.0.0.0 (in-process stand-in)",
          "[ ok ] Linker on the bus: found (USB ID 20a0:4178)",
          "[ ok ] Access: this user may open it",
          "Checking for the linker and the cart..\n",
          "Linker with v0.13 Firmware found",
          "[ ok ] Firmware: v0.13",
          "[ ok ] LED command: the linker answered",
          "[ ok ] Detection: three times alike: 32 Mbit; chip 0: 0x98 0x2F 0x81; chip 1: 0x98 "
          "0x2F 0x81; ROM name 'VANTERRA DEM'",
          "[ ok ] Header: read twice alike, with a licence string",
          "[ ok ] First 64 KiB: 65536 bytes read twice alike",
          "[ ok ] Read rate: 1.2 MiB/s, 108% of the 1.2 MiB/s a full-speed USB port carries",
          "[ ok ] Protection map: 66 of 70 blocks protected; the saves live in chip 0: 32, 33; "
          "chip 1: 30, 31: save-backup copies these, save-restore writes them, and verify tells "
          "them from the game",
          "Summary: all 10 checks passed.",
      }));
  EXPECT_FALSE(linkerOpen()) << "the check-up closes the linker it opened";
  EXPECT_EQ(linker().lastLedValue(), LED_VALUE_SHUTDOWN);
}

// Whatever it finds, it reads: no flash-write request, and no command cycle
// but the detection's reset and autoselect; the cartridge is as it was.
TEST_F(DoctorTest, NeverErasesOrProgramsEvenReadingTheWholeCartridge) {
  for (const char* preset : {"official-4m", "flash-2x16m", "flash-warning"}) {
    SCOPED_TRACE(preset);
    plugIn(preset);
    const std::vector<unsigned char> before = cart().dump();
    emu->bus().record(true);
    OperationOptions full;
    full.fullRead = true;
    run(full);
    EXPECT_EQ(recorder.flashWrites(), 0u);
    // Each write is judged by its value: 0xAA and 0x55 unlock, 0x90 enters autoselect and 0xF0
    // resets. An erase would show through its 0x80, a program through its 0xA0.
    for (const BusCycle& c : emu->bus().writes()) {
      const unsigned char v = c.value;
      EXPECT_TRUE(v == 0xAA || v == 0x55 || v == 0xF0 || v == 0x90) << c;
    }
    EXPECT_EQ(cart().dump(), before);
    const std::size_t bytes = before.size();
    unsigned long read = 0;
    // A request's count is in packets. For official-4m, 524288 bytes, the sum must be 1048576 plus
    // two packets, as the full read goes over the cartridge twice.
    for (const LinkerRequest& r : recorder.only(OP_READ64XN)) read += r.count * PACKET_SIZE;
    EXPECT_EQ(read, 2 * bytes + 2 * PACKET_SIZE) << "the header twice, then the whole cartridge";
  }
}

TEST_F(DoctorTest, SaysWhatTheProtectionMapMeansForSaves) {
  // The rows have no block protected, all but the save block, and 66 of 70 with a flash cart's
  // codes. Only the last is a warning, and a warning still ends in Done.
  const struct {
    const char* preset;
    const char* line;
  } kCases[] = {
      {"flash-4m",
       "[ ok ] Protection map: 0 of 11 blocks protected, a Solvane flash cartridge (0x85): "
       "save-backup refuses it; back up the whole cartridge instead"},
      {"official-4m",
       "[ ok ] Protection map: 10 of 11 blocks protected; the saves live in chip 0: 6: "
       "save-backup copies these, save-restore writes them, and verify tells them from the game"},
      {"flash-warning",
       "[warn] Protection map: 66 of 70 blocks protected, with the codes of a Bung "
       "flash cart"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.preset);
    plugIn(c.preset);
    EXPECT_EQ(run(), Outcome::Done);
    EXPECT_EQ(verdicts().back(), c.line);
  }
  // Block 6 of chip 0 is the one block official-4m leaves open; protecting it too turns 10 of 11
  // into 11 of 11.
  sim::PresetOptions allProtected;
  allProtected.protect = "0:6";
  plugIn("official-4m", allProtected);
  EXPECT_EQ(run(), Outcome::Done);
  EXPECT_EQ(verdicts().back(),
            "[ ok ] Protection map: 11 of 11 blocks protected: no save blocks, so save-backup has "
            "nothing to copy");
}

TEST_F(DoctorTest, ASlowReadIsAWarningThatNamesThePort) {
  plugIn("flash-4m");
  g_step = 1.0;  // 128 KiB in one second
  EXPECT_EQ(run(), Outcome::Done);
  // 131072 bytes in 1 s are 128.0 KiB/s, a tenth of the rate that SetUp's 0.1 s gives, so the 108%
  // of the good set-up becomes 11%.
  EXPECT_TRUE(log.containsRun(
      {"[warn] Read rate: 128.0 KiB/s, 11% of the 1.2 MiB/s a full-speed USB port carries",
       "       What to do: Plug the linker straight into a port of the computer: no hub, no "
       "socket on a monitor or keyboard, no virtual machine, and nothing else busy on that "
       "port."}));
  EXPECT_EQ(log.lines().back(),
            "Summary: 9 of 10 checks passed, 1 with a warning; nothing failed.");
}

// Each fault fails its check, says what to do, and leaves the checks that
// need it unchecked.
TEST_F(DoctorTest, EachFaultFailsItsCheckAndTheRestIsNotChecked) {
  struct Case {
    const char* what;
    sim::fakeusb::Failures failures;
    bool noLinker;
    const char* preset;
    unsigned char firmwareMinor;
    Lines lines;  // the failed check and its advice
    // Ten checks less the position of the one that fails: firmware is the fourth, so 6 are
    // skipped; detection is the sixth, after the LED command, so 4.
    int skipped;
  };
  const Case kCases[] = {
      {"library",
       {LIBUSB_ERROR_OTHER, 0, 0, 0},
       false,
       "flash-4m",
       13,
       {"[FAIL] USB library: libusb 1.0.0.0 (in-process stand-in) could not be set up"},
       9},
      {"no linker",
       {},
       true,
       "flash-4m",
       13,
       {"[FAIL] Linker on the bus: none with the USB ID 20a0:4178",
        "       What to do: Plug the linker straight into the computer with a cable that carries "
        "data (some carry power only), then run doctor again."},
       8},
      {"no rights",
       {0, 0, 0, LIBUSB_ERROR_ACCESS},
       false,
       "flash-4m",
       13,
       {"[FAIL] Access: the system refused to open it (LIBUSB_ERROR_ACCESS)"},
       7},
      {"no driver",
       {0, 0, 0, LIBUSB_ERROR_NOT_SUPPORTED},
       false,
       "flash-4m",
       13,
       {"[FAIL] Access: the system refused to open it (LIBUSB_ERROR_NOT_SUPPORTED)",
        "       What to do: The linker is there, but it has no driver that lets programs open "
        "it: bind WinUSB to the linker (USB ID 20a0:4178) with a driver tool such as Zadig, "
        "then unplug the linker and plug it in again."},
       7},
      {"not claimed",
       {0, 0, LIBUSB_ERROR_BUSY, 0},
       false,
       "flash-4m",
       13,
       {"[FAIL] Firmware: the linker did not open or gave no version (see the lines above)",
        "       What to do: Plug the linker straight into a port of the computer (no hub), try "
        "another cable, and run doctor again."},
       6},
      {"firmware",
       {},
       false,
       "flash-4m",
       14,
       {"[FAIL] Firmware: v0.14, and this program works with v0.13",
        "       What to do: Put firmware v0.13 on the linker, or send the report so that we "
        "learn this one."},
       6},
      {"no cartridge",
       {},
       false,
       "none",
       13,
       {"[FAIL] Detection: no cartridge answered",
        "       What to do: Push the cartridge fully into the linker; if it is in, clean its "
        "contacts and reseat it; then run doctor again."},
       4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    plugIn(c.preset);
    linker().setFirmware(0, c.firmwareMinor);
    // Set after plugIn, whose insertion has to succeed before the faults are in force.
    sim::fakeusb::setFailures(c.failures);
    if (c.noLinker) sim::fakeusb::attach(nullptr);
    EXPECT_EQ(run(), Outcome::Failed);
    EXPECT_TRUE(log.containsRun(c.lines));
    const Lines all = log.lines();
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const std::string& l) { return l.compare(0, 6, "[skip]") == 0; }),
              c.skipped);
    // Exactly one: a check that could not run because of the fault is tagged as skipped, not as a
    // second failure.
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const std::string& l) { return l.compare(0, 6, "[FAIL]") == 0; }),
              1);
    EXPECT_EQ(all.back().compare(0, 17, "Summary: 1 failed"), 0) << all.back();
    EXPECT_FALSE(linkerOpen());
    // Clears the faults before the next row's plugIn, and after the last row so that they do not
    // reach another test.
    sim::fakeusb::setFailures({});
  }
}

// Dirty contacts: bytes that read differently from one time to the next.
TEST_F(DoctorTest, ReadsThatDifferNameTheContacts) {
  for (double rate : {0.001, 1.0}) {
    SCOPED_TRACE(rate);
    std::string error;
    std::unique_ptr<sim::Cartridge> cart = sim::makePreset("official-16m", {}, &error);
    ASSERT_TRUE(cart) << error;
    // Taken before the move, which leaves cart null; the cartridge itself stays where it is, so
    // contacts can go on referring to it.
    sim::Cartridge& behind = *cart;
    sim::FlakyContacts contacts(behind, {rate, 5});
    ASSERT_TRUE(insert(std::move(cart), &contacts));
    unplugConnection();
    EXPECT_EQ(run(), Outcome::Failed);
    const Lines all = log.lines();
    // Takes the first failure, whichever check it comes from: the test fixes what is said of the
    // contacts, not which comparison notices them.
    const auto failed = std::find_if(all.begin(), all.end(), [](const std::string& l) {
      return l.compare(0, 6, "[FAIL]") == 0;
    });
    ASSERT_NE(failed, all.end());
    EXPECT_NE(failed->find("differ"), std::string::npos) << *failed;
    ASSERT_NE(failed + 1, all.end());
    EXPECT_EQ(*(failed + 1), kCleanContacts);
  }
}

TEST_F(DoctorTest, TheReportHoldsTheVersionsAndEveryLine) {
  plugIn("flash-4m");
  OperationOptions options;
  options.reportProgram = "vanterra-cli v1.2 build 1001";
  options.checkUpReport = path("doctor.txt");
  EXPECT_EQ(run(options), Outcome::Done);
  const std::vector<unsigned char> bytes = readFile(path("doctor.txt"));
  const std::string report(bytes.begin(), bytes.end());
  std::string logged;
  // Rebuilds the report's body from the log. The closing line is left out because it tells of the
  // finished report and is not part of it.
  for (const std::string& line : log.lines())
    if (line.compare(0, 23, "Check-up report written") != 0) logged += line + "\n";
  // The 58 characters end two letters into the third line; the rest of that line is left open, as
  // is the value of the date below.
  EXPECT_EQ(report.compare(0, 58, "Vanterra check-up\nProgram: vanterra-cli v1.2 build 1001\nSy"),
            0)
      << report;
  EXPECT_NE(report.find("\nUSB library: libusb 1.0.0.0 (in-process stand-in)\nDate: "),
            std::string::npos)
      << report;
  // The head ends at the first blank line. The body has one too, since the line "Checking for the
  // linker and the cart.." carries its own newline, so the search runs from the front. With no
  // blank line, npos + 2 wraps to 1 and the comparison fails.
  EXPECT_EQ(report.substr(report.find("\n\n") + 2), logged);
  EXPECT_EQ(log.lines().back(), "Check-up report written to 'doctor.txt'.");
}

// A report that cannot be created is said at once; nothing is checked.
TEST_F(DoctorTest, AReportThatCannotBeCreatedStopsTheCheckUpBeforeItStarts) {
  plugIn("flash-4m");
  OperationOptions options;
  options.checkUpReport = path("missing/doctor.txt");
  EXPECT_EQ(run(options), Outcome::Failed);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines()[0],
            "Could not create the check-up report '" + path("missing/doctor.txt") + "'.");
  EXPECT_EQ(log.lines().size(), 2u);
  // plugIn emptied the recorder, so a single entry would mean that the check-up had gone on to the
  // linker.
  EXPECT_TRUE(recorder.all().empty());
}

}  // namespace
