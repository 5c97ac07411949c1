// The launcher's pure parts: its command line and the child's environment.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/cartridge.h"
#include "sim/launcher_child.h"
#include "sim/launcher_options.h"

namespace {

using Args = std::vector<std::string>;

// What one accepted command line must give. An unplugAfter of -1 stands for the option not being
// given, which differs from an explicit 0.
struct GoodCase {
  Args args;
  int major, minor;
  long unplugAfter;
  std::string protect;
  Args command;
};

TEST(LauncherOptions, AcceptsBothValueFormsAndFindsTheCommand) {
  // The first row pins the defaults: firmware 0.13, no unplugging, no protection. In the second
  // there is no "--", so the first word that is not an option starts the command, and the
  // --firmware after it belongs to the command. The third takes the highest minor number, 255, and
  // the last joins repeated --protect values with commas: "0:1" and "1:2,1:3" become
  // "0:1,1:2,1:3".
  const GoodCase cases[] = {
      {{"--", "prog", "-x"}, 0, 13, -1, "", {"prog", "-x"}},
      {{"--firmware", "1.5", "--unplug-after=7", "prog", "--firmware"},
       1,
       5,
       7,
       "",
       {"prog", "--firmware"}},
      {{"--firmware=0.255", "--unplug-after", "0", "--", "p"}, 0, 255, 0, "", {"p"}},
      {{"--protect", "0:1", "--protect=1:2,1:3", "--", "p"}, 0, 13, -1, "0:1,1:2,1:3", {"p"}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Fresh for each row, since the rows that leave options out check the defaults and --protect
    // adds to what is there.
    sim::LauncherOptions o;
    std::string error;
    ASSERT_TRUE(sim::parseLauncherOptions(c.args, &o, &error)) << error;
    EXPECT_EQ(o.firmwareMajor, c.major);
    EXPECT_EQ(o.firmwareMinor, c.minor);
    EXPECT_EQ(o.unplugAfter, c.unplugAfter);
    EXPECT_EQ(o.protect, c.protect);
    EXPECT_EQ(o.command, c.command);
  }
}

// Without the option the delay is 0. The largest value accepted is 3600000, one hour; the refusal
// table below has 3600001.
TEST(LauncherOptions, PlugAfterTakesMilliseconds) {
  for (const auto& c : {std::make_pair(Args{"--", "p"}, 0L),
                        std::make_pair(Args{"--plug-after=1500", "--", "p"}, 1500L),
                        std::make_pair(Args{"--plug-after", "3600000", "p"}, 3600000L)}) {
    SCOPED_TRACE(::testing::PrintToString(c.first));
    sim::LauncherOptions o;
    std::string error;
    ASSERT_TRUE(sim::parseLauncherOptions(c.first, &o, &error)) << error;
    EXPECT_EQ(o.plugAfterMs, c.second);
  }
}

TEST(LauncherOptions, RefusesBadUsageNamingTheCulprit) {
  const struct {
    Args args;
    // A part of the message that must appear, so the wording around it may change. For a bad value
    // it is the option's name; for options that clash it is enough of the sentence to tell which
    // rule refused them.
    const char* named;
  } cases[] = {
      {{"--bogus", "--", "p"}, "--bogus"},
      {{"--no-linker=1", "--", "p"}, "--no-linker=1"},
      {{"--firmware", "13", "--", "p"}, "--firmware"},
      {{"--firmware", "0.13x", "--", "p"}, "--firmware"},
      {{"--firmware", "0.256", "--", "p"}, "--firmware"},
      {{"--firmware", "-1.3", "--", "p"}, "--firmware"},
      {{"--firmware", ".13", "--", "p"}, "--firmware"},
      {{"--unplug-after", "-1", "--", "p"}, "--unplug-after"},
      {{"--unplug-after", "x", "--", "p"}, "--unplug-after"},
      {{"--plug-after", "-5", "--", "p"}, "--plug-after"},
      {{"--plug-after", "3600001", "--", "p"}, "--plug-after"},
      {{"--packet-delay", "1000001", "--", "p"}, "--packet-delay"},
      {{"--fail-programs", "x", "--", "p"}, "--fail-programs"},
      {{"--fail-programs", "3@", "--", "p"}, "--fail-programs"},
      {{"--fail-programs", "3@0x400000", "--", "p"}, "--fail-programs"},
      {{"--fail-programs", "3@12z", "--", "p"}, "--fail-programs"},
      {{"--flaky-reads", "1.5", "--", "p"}, "--flaky-reads"},
      {{"--flaky-reads", "0.01@x", "--", "p"}, "--flaky-reads"},
      {{"--trace=", "--", "p"}, "--trace"},
      {{"--dump"}, "--dump"},
      {{"--no-linker"}, "command"},
      {{"--no-linker", "--"}, "command"},
      // A replay has no emulated linker; a check runs no command.
      {{"--replay", "t", "--cart", "flash-4m", "--", "p"}, "--cart does not go with --replay"},
      {{"--dump", "d", "--replay", "t", "--", "p"}, "--dump does not go with --replay"},
      {{"--replay", "t", "--check-trace", "t"}, "do not go together"},
      {{"--check-trace", "t", "--", "p"}, "--check-trace runs no command"},
      {{"--check-trace", "t", "--trace", "x"}, "--trace does not go with --check-trace"},
      {{"--check-trace", "t", "--unplug-after", "3"}, "--unplug-after does not go"},
  };
  // Several rows sit just past a limit that another test accepts: minor 256 against 255, and
  // address 0x400000 against 0x3FFFFF. The rows with a valid "-- p" at the end can fail only for
  // their options, not for want of a command.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    sim::LauncherOptions o;
    std::string error;
    EXPECT_FALSE(sim::parseLauncherOptions(c.args, &o, &error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
}

// A check describes the cartridge it holds the trace against and needs no
// command; a replay needs one.
TEST(LauncherOptions, CheckTakesTheCartridgeOptionsAndReplayTheCommand) {
  sim::LauncherOptions o;
  std::string error;
  ASSERT_TRUE(sim::parseLauncherOptions({"--check-trace", "t.gz", "--cart", "official-4m", "--rom",
                                         "r.ngp", "--protect", "0:3", "--firmware", "0.14"},
                                        &o, &error))
      << error;
  EXPECT_EQ(o.checkTracePath, "t.gz");
  EXPECT_EQ(o.cart, "official-4m");
  EXPECT_TRUE(o.command.empty());
  // A second object, so that the trace path and cartridge set by the check above do not mix with
  // the replay's options.
  sim::LauncherOptions r;
  ASSERT_TRUE(sim::parseLauncherOptions({"--replay=t", "--", "vanterra-cli", "info"}, &r, &error))
      << error;
  EXPECT_EQ(r.replayPath, "t");
  EXPECT_EQ(r.command, (Args{"vanterra-cli", "info"}));
  // r still holds the command from the parse before, yet the call must fail: the command has to
  // come from the arguments of this call.
  EXPECT_FALSE(sim::parseLauncherOptions({"--replay", "t"}, &r, &error));
  EXPECT_NE(error.find("no command"), std::string::npos) << error;
}

// The value is a count, then optionally "@" and an address in decimal or in hexadecimal with 0x.
// Without an address the failures count from 0, as "5" shows.
TEST(LauncherOptions, FailProgramsTakesACountAndAnOptionalAddress) {
  const struct {
    const char* value;
    long count;
    long from;
  } cases[] = {{"5", 5, 0}, {"2@0x3FFFFF", 2, 0x3FFFFF}, {"1@4096", 1, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    sim::LauncherOptions o;
    std::string error;
    ASSERT_TRUE(sim::parseLauncherOptions({"--fail-programs", c.value, "--", "p"}, &o, &error))
        << error;
    EXPECT_EQ(o.failPrograms, c.count);
    EXPECT_EQ(o.failFrom, c.from);
  }
}

// --fail-programs names a cartridge address: one that no chip of the cartridge
// holds is refused; one in chip 1 is that chip's offset.
TEST(LauncherPresets, FailingProgramsNeedAChipAtTheirAddress) {
  // Address 0x200000 is refused for flash-4m but falls in the second chip of flash-2x16m, as the
  // rest of this test shows; 0x400000 lies beyond both of that preset's chips.
  const struct {
    const char* preset;
    unsigned int from;
  } refused[] = {{"flash-4m", 0x200000}, {"flash-2x16m", 0x400000}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.preset);
    sim::PresetOptions options;
    options.failPrograms = 1;
    options.failFrom = c.from;
    std::string error;
    EXPECT_EQ(sim::makePreset(c.preset, options, &error), nullptr);
    EXPECT_EQ(error, "no chip holds the address where programs are to fail");
  }

  sim::PresetOptions options;
  options.failPrograms = 1;
  // The first address of chip 1, so the failure must hit that chip's offset 0: 0x200000 less the
  // 0x200000 before it.
  options.failFrom = 0x200000;
  options.timing.programReads = 0;  // a program ends with its data cycle
  std::string error;
  const std::unique_ptr<sim::Cartridge> cart = sim::makePreset("flash-2x16m", options, &error);
  ASSERT_NE(cart, nullptr) << error;
  // Kept as a value, because the check after the write needs the byte as it was before.
  const unsigned char before = cart->chip(1)->contents()[0];
  const struct {
    unsigned int offset;
    // The usual flash program command: two unlock cycles, the program command 0xA0, then the data
    // cycle. The data is 0x00 at offset 0, which would clear every bit if the program took effect,
    // so an unchanged byte shows that it failed.
    unsigned char value;
  } program[] = {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {0x0, 0x00}};
  for (const auto& cycle : program) cart->write(1, cycle.offset, cycle.value);
  // One failure counted in chip 1 and none in chip 0 shows that the address was turned into a chip
  // and an offset, not applied to both chips.
  EXPECT_EQ(cart->chip(1)->counters().silentFailures, 1);
  EXPECT_EQ(cart->chip(1)->contents()[0], before);
  EXPECT_EQ(cart->chip(0)->counters().silentFailures, 0);
}

TEST(LauncherOptions, HelpNeedsNoCommandAndListsEveryOptionAndPreset) {
  sim::LauncherOptions o;
  std::string error;
  ASSERT_TRUE(sim::parseLauncherOptions({"--help"}, &o, &error));
  EXPECT_TRUE(o.help);
  // The preset names are made up and passed in, so finding them in the text shows that the list
  // comes from the argument.
  const std::string usage = sim::launcherUsage({"alpha", "beta"});
  for (const char* word :
       {"--firmware", "--no-linker", "--plug-after", "--unplug-after", "--packet-delay", "--trace",
        "--cart", "--rom", "--protect", "--unprotect", "--dump", "--fail-programs", "--replay",
        "--flaky-reads", "--check-trace", "--help", "alpha", "beta"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

// vanterra-cli-sim: no reply can come late in-process, and the command
// line's arguments may be none (the command line says what is missing).
TEST(LauncherOptions, InProcessRefusesLateRepliesAndTakesNoArguments) {
  // The other parsing tests leave this argument out and so check the default kind of launcher.
  const sim::LauncherKind inProcess = sim::LauncherKind::InProcess;
  sim::LauncherOptions o;
  std::string error;
  // One row has a command and the other has none; both must be refused with --late-reply named, so
  // the option itself is the reason.
  for (const Args& args : {Args{"--late-reply", "3", "--", "info"}, Args{"--late-reply=3"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_FALSE(sim::parseLauncherOptions(args, &o, &error, inProcess));
    EXPECT_NE(error.find("--late-reply"), std::string::npos) << error;
  }
  // An empty command after "--" is accepted here, while the default kind refuses the same ending
  // with "command" in its message.
  ASSERT_TRUE(sim::parseLauncherOptions({"--cart", "none", "--"}, &o, &error, inProcess)) << error;
  EXPECT_TRUE(o.command.empty());
  EXPECT_EQ(o.cart, "none");

  const std::string usage = sim::launcherUsage({"alpha"}, inProcess);
  EXPECT_NE(usage.find("Usage: vanterra-cli-sim"), std::string::npos);
  EXPECT_NE(usage.find("--packet-delay"), std::string::npos);
  // Looks for the option with its value, the form of an entry in the list. The bare name may still
  // appear, as the next check wants the sentence that says it is refused.
  EXPECT_EQ(usage.find("--late-reply N"), std::string::npos);
  EXPECT_NE(usage.find("--late-reply is refused"), std::string::npos);
}

// Order counts, since whole lists are compared. A variable that already has a value is extended in
// place after a colon; one that is missing or empty ends up as a new entry, with the preload
// before the sanitizer option when both are added. A preload already there under a full path is
// not added twice, and a verify_asan_link_order set by the caller keeps its value. XLD_PRELOAD
// stays as it is, because the whole name must match and not just its end.
TEST(LauncherChild, EnvironmentGetsThePreloadOnceAndKeepsTheRest) {
  const std::string preload = "LD_PRELOAD=libumockdev-preload.so.0";
  const std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  const struct {
    Args in, out;
  } cases[] = {
      {{}, {preload, asan}},
      {{"HOME=/h", "LD_PRELOAD=libfoo.so"},
       {"HOME=/h", "LD_PRELOAD=libfoo.so:libumockdev-preload.so.0", asan}},
      {{"LD_PRELOAD="}, {preload, asan}},
      {{"LD_PRELOAD=/usr/lib/libumockdev-preload.so.0"},
       {"LD_PRELOAD=/usr/lib/libumockdev-preload.so.0", asan}},
      {{"ASAN_OPTIONS=detect_leaks=0"},
       {"ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0", preload}},
      {{"ASAN_OPTIONS=verify_asan_link_order=1", "XLD_PRELOAD=x"},
       {"ASAN_OPTIONS=verify_asan_link_order=1", "XLD_PRELOAD=x", preload}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    EXPECT_EQ(sim::childEnvironment(c.in), c.out);
  }
}

}  // namespace
