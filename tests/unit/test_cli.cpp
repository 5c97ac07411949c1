// The terminal front end's own logic: its command line, its answers to the
// operations' questions, Ctrl-C as Cancel, and the progress line.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "cli/session.h"
#include "cli/terminal_frontend.h"
#include "support/test_system.h"

namespace {

// One command line and what it must parse to. A command without a file operand expects an empty
// file, and one without number operands an empty list.
struct RunCase {
  std::vector<std::string> args;
  OperationId command;
  std::string file;
  std::vector<unsigned int> numbers;
};

// Checks each command with the operands it takes, and that no option appears to be set when none
// was given.
TEST(CliArgs, CommandsTakeTheirOperands) {
  // A lone "-" is taken as a file name, and after "--" a word with leading dashes is an operand
  // too. Numbers are decimal unless they start with 0x or 0X: "031" gives 31, not the octal 25.
  // Spaces before or after the digits are allowed.
  const std::vector<RunCase> cases = {
      {{"info"}, OperationId::Info, "", {}},
      {{"protect"}, OperationId::Protect, "", {}},
      {{"backup", "out.ngp"}, OperationId::Backup, "out.ngp", {}},
      {{"verify", "a.ngp"}, OperationId::Verify, "a.ngp", {}},
      {{"flash", "a.ngp"}, OperationId::Flash, "a.ngp", {}},
      {{"save-backup", "s.ngf"}, OperationId::SaveBackup, "s.ngf", {}},
      {{"save-restore", "s.ngf"}, OperationId::SaveRestore, "s.ngf", {}},
      {{"backup", "-"}, OperationId::Backup, "-", {}},
      {{"--", "backup", "--odd-name"}, OperationId::Backup, "--odd-name", {}},
      // Numbers are read as the GUI's number dialog reads them, when they fit.
      {{"peek", "0x1F"}, OperationId::Peek, "", {31}},
      {{"peek", "0X1f"}, OperationId::Peek, "", {31}},
      {{"peek", "031"}, OperationId::Peek, "", {31}},
      {{"peek", " 12"}, OperationId::Peek, "", {12}},
      {{"peek", "0x24 "}, OperationId::Peek, "", {0x24}},
      {{"peek", "4294967295"}, OperationId::Peek, "", {0xFFFFFFFFu}},  // the operation refuses it
      {{"peek", "0x400000"}, OperationId::Peek, "", {0x400000}},
      {{"poke", "0x200024", "255"}, OperationId::Poke, "", {0x200024, 255}},
      {{"poke", "0x3FFFFF", "0x00"}, OperationId::Poke, "", {0x3FFFFF, 0}},
      {{"identify", "a.ngp"}, OperationId::Identify, "a.ngp", {}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliArgs args;
    std::string error;
    // On a failed parse the fields below mean nothing, so the test stops here and shows the
    // parser's reason.
    ASSERT_EQ(parseCliArgs(c.args, &args, &error), CliParse::Run) << error;
    EXPECT_EQ(args.command, c.command);
    EXPECT_EQ(args.file, c.file);
    EXPECT_EQ(args.numbers, c.numbers);
    // This asks whether the settings were given, not what they are: "--turbo off" stores 0 and
    // still counts as given.
    EXPECT_FALSE(args.turbo || args.writeN || args.skipChip);
    EXPECT_FALSE(args.force);
    EXPECT_FALSE(args.noVerify);
    EXPECT_TRUE(args.dumpLists.empty());
  }
}

// Options may stand before, between and after the operands. --force takes no value, so the "x.ngp"
// behind it is the file. --dat may be repeated, in either spelling, and the lists keep the order
// of the command line.
TEST(CliArgs, ForceAndListsOfKnownDumps) {
  CliArgs args;
  std::string error;
  ASSERT_EQ(
      parseCliArgs({"--dat", "a.dat", "flash", "--force", "x.ngp", "--dat=b.dat", "--no-verify"},
                   &args, &error),
      CliParse::Run)
      << error;
  EXPECT_EQ(args.command, OperationId::Flash);
  EXPECT_EQ(args.file, "x.ngp");
  EXPECT_TRUE(args.force);
  EXPECT_TRUE(args.noVerify);
  EXPECT_EQ(args.dumpLists, (std::vector<std::string>{"a.dat", "b.dat"}));
}

TEST(CliArgs, SettingsAreTakenBeforeOrAfterTheCommand) {
  struct Case {
    std::vector<std::string> args;
    // -2 lies outside the accepted values, so a setting that was left out can't be mistaken for
    // one given as 0. For turbo, off is 0, on is 1 and auto is 255.
    int turbo, writeN, skipChip;  // -2: not given
  };
  const std::vector<Case> cases = {
      {{"--turbo", "off", "flash", "a"}, 0, -2, -2},
      {{"--turbo=on", "flash", "a"}, 1, -2, -2},
      {{"flash", "a", "--turbo", "auto"}, 255, -2, -2},
      {{"--write-n", "1", "flash", "a"}, -2, 1, -2},
      {{"--write-n", "32", "flash", "a"}, -2, 32, -2},
      {{"--write-n=64", "flash", "a"}, -2, 64, -2},
      {{"--write-n", "1024", "flash", "a"}, -2, 1024, -2},
      {{"--skip-chip", "0", "flash", "a"}, -2, -2, 0},
      {{"flash", "--skip-chip=1", "a"}, -2, -2, 1},
      {{"--turbo", "on", "--write-n", "512", "--skip-chip", "1", "flash", "a"}, 1, 512, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliArgs args;
    std::string error;
    ASSERT_EQ(parseCliArgs(c.args, &args, &error), CliParse::Run) << error;
    EXPECT_EQ(args.turbo ? *args.turbo : -2, c.turbo);
    // The cast keeps both branches int; with an unsigned value the -2 would turn into a huge
    // number and miss the comparison.
    EXPECT_EQ(args.writeN ? static_cast<int>(*args.writeN) : -2, c.writeN);
    EXPECT_EQ(args.skipChip ? *args.skipChip : -2, c.skipChip);
    EXPECT_EQ(args.file, "a");
  }
}

// Accepted counts run from 1 to 9; UsageErrorsSayWhy holds the refused neighbours 0 and 10. An
// omitted option stays unset rather than becoming 1.
TEST(CliArgs, PassesAreForTheBackup) {
  const struct {
    std::vector<std::string> args;
    int passes;  // -2: not given
  } cases[] = {
      {{"backup", "a"}, -2},
      {{"--passes", "1", "backup", "a"}, 1},
      {{"backup", "a", "--passes=2"}, 2},
      {{"--passes", "9", "backup", "a"}, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliArgs args;
    std::string error;
    ASSERT_EQ(parseCliArgs(c.args, &args, &error), CliParse::Run) << error;
    EXPECT_EQ(args.passes ? static_cast<int>(*args.passes) : -2, c.passes);
  }
}

// A backup writes its dump report unless --no-report says otherwise.
TEST(CliArgs, NoReportLeavesTheBackupWithoutItsReport) {
  for (bool noReport : {false, true}) {
    CliArgs args;
    std::string error;
    std::vector<std::string> words = {"backup", "a"};
    if (noReport) words.push_back("--no-report");
    ASSERT_EQ(parseCliArgs(words, &args, &error), CliParse::Run) << error;
    // The choice travels through operationOptions: the backup gets the program name for its
    // report, and an empty name stands for no report.
    const std::string program = operationOptions(args).reportProgram;
    // rfind with position 0 can match only at the start, so this is a prefix test. The text after
    // the "v" is left open, which lets the version change without touching the test.
    EXPECT_EQ(noReport ? program.empty() : program.rfind("vanterra-cli v", 0) == 0, true)
        << program;
  }
}

// Compares the whole message, so rewording one in the parser means changing it here as well.
TEST(CliArgs, UsageErrorsSayWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Several values would pass if cut to 32 bits: 0x100000024 would become 0x24, and 4294967360,
  // which is 2^32 + 64, the valid write size 64. In {"--turbo", "on"} the second word is the
  // option's value, so no command is left. A switch without a value, such as --force, is unknown
  // when written with "=". Options bound to one command may stand before it, so whether they apply
  // can be judged only once the command is known.
  const std::vector<Case> cases = {
      {{}, "no command given"},
      {{"--turbo", "on"}, "no command given"},
      {{"dump"}, "unknown command 'dump'"},
      {{"backup"}, "backup takes FILE"},
      {{"backup", "a", "b"}, "backup takes FILE"},
      {{"backup", ""}, "empty file name"},
      {{"info", "extra"}, "info takes no arguments"},
      {{"peek"}, "peek takes ADDR"},
      {{"poke", "0x10"}, "poke takes ADDR VALUE"},
      // A number that does not fit is refused, not cut down to its low bits.
      {{"peek", "4294967296"}, "ADDR '4294967296' is not a number from 0 to 0xFFFFFFFF"},
      {{"peek", "0x100000024"}, "ADDR '0x100000024' is not a number from 0 to 0xFFFFFFFF"},
      {{"peek", "99999999999999999999"},
       "ADDR '99999999999999999999' is not a number from 0 to 0xFFFFFFFF"},
      {{"peek", "-1"}, "ADDR '-1' is not a number from 0 to 0xFFFFFFFF"},
      {{"poke", "0x10", "256"}, "VALUE '256' is not a number from 0 to 0xFF"},
      {{"poke", "0x10", "0x1ff"}, "VALUE '0x1ff' is not a number from 0 to 0xFF"},
      {{"poke", "0x10", "-2"}, "VALUE '-2' is not a number from 0 to 0xFF"},
      {{"poke", "0x100000000", "1"}, "ADDR '0x100000000' is not a number from 0 to 0xFFFFFFFF"},
      // Nor is text with no digits, or with more than spaces after them.
      {{"poke", "abc", "0x41"}, "ADDR 'abc' is not a number from 0 to 0xFFFFFFFF"},
      {{"peek", ""}, "ADDR '' is not a number from 0 to 0xFFFFFFFF"},
      {{"peek", "0x"}, "ADDR '0x' is not a number from 0 to 0xFFFFFFFF"},
      {{"peek", "0x24junk"}, "ADDR '0x24junk' is not a number from 0 to 0xFFFFFFFF"},
      {{"peek", "12abc"}, "ADDR '12abc' is not a number from 0 to 0xFFFFFFFF"},
      {{"peek", "1 2"}, "ADDR '1 2' is not a number from 0 to 0xFFFFFFFF"},
      {{"poke", "0x10", "zz"}, "VALUE 'zz' is not a number from 0 to 0xFF"},
      {{"poke", "0x10", "0xzz"}, "VALUE '0xzz' is not a number from 0 to 0xFF"},
      {{"--bogus", "info"}, "unknown option '--bogus'"},
      {{"-x", "info"}, "unknown option '-x'"},
      {{"info", "--turbo"}, "--turbo needs a value"},
      {{"--turbo", "fast", "info"}, "bad value for --turbo: 'fast'"},
      {{"--turbo=", "info"}, "bad value for --turbo: ''"},
      {{"--write-n", "0", "flash", "a"}, "bad value for --write-n: '0'"},
      {{"--write-n", "33", "flash", "a"}, "bad value for --write-n: '33'"},
      {{"--write-n", "96", "flash", "a"}, "bad value for --write-n: '96'"},
      {{"--write-n", "1088", "flash", "a"}, "bad value for --write-n: '1088'"},
      {{"--write-n", "0x40", "flash", "a"}, "bad value for --write-n: '0x40'"},
      {{"--write-n", "+64", "flash", "a"}, "bad value for --write-n: '+64'"},
      {{"--write-n", "-64", "flash", "a"}, "bad value for --write-n: '-64'"},
      {{"--write-n", "4294967360", "flash", "a"}, "bad value for --write-n: '4294967360'"},
      {{"--skip-chip", "2", "flash", "a"}, "bad value for --skip-chip: '2'"},
      {{"--skip-chip", "-1", "flash", "a"}, "bad value for --skip-chip: '-1'"},
      {{"identify"}, "identify takes FILE"},
      {{"identify", "a", "--dat"}, "--dat needs a value"},
      {{"--dat=", "identify", "a"}, "bad value for --dat: ''"},
      {{"--force=yes", "flash", "a"}, "unknown option '--force=yes'"},
      {{"--passes", "0", "backup", "a"}, "bad value for --passes: '0'"},
      {{"--passes", "10", "backup", "a"}, "bad value for --passes: '10'"},
      {{"--passes", "two", "backup", "a"}, "bad value for --passes: 'two'"},
      {{"backup", "a", "--passes"}, "--passes needs a value"},
      {{"--passes", "2", "verify", "a"}, "--passes applies to backup only"},
      {{"--no-verify", "verify", "a"}, "--no-verify applies to flash only"},
      {{"--no-report", "flash", "a"}, "--no-report applies to backup only"},
      {{"--no-verify=1", "flash", "a"}, "unknown option '--no-verify=1'"},
      {{"--wait", "0", "info"}, "bad value for --wait: '0'"},
      {{"--wait", "86401", "info"}, "bad value for --wait: '86401'"},
      {{"--wait", "1.5", "info"}, "bad value for --wait: '1.5'"},
      {{"--wait=", "info"}, "bad value for --wait: ''"},
      {{"--wait", "5", "save-convert", "a", "b", "--to", "raw"},
       "--wait applies to commands that use the linker; save-convert does not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliArgs args;
    std::string error;
    // A wrong result does not stop the case, so the message is still compared and shows what the
    // parser objected to.
    EXPECT_EQ(parseCliArgs(c.args, &args, &error), CliParse::UsageError);
    EXPECT_EQ(error, c.error);
  }
}

// Words are taken from left to right and the first that settles the matter wins: --help before
// --bogus gives the help, --bogus before --help an error. A missing operand or an unknown command
// does not get in the way, so "frobnicate --version" still gives the version.
TEST(CliArgs, HelpAndVersionEndTheParseWhereTheyStand) {
  const std::vector<std::pair<std::vector<std::string>, CliParse>> cases = {
      {{"--help"}, CliParse::Help},
      {{"-h"}, CliParse::Help},
      {{"backup", "--help"}, CliParse::Help},
      {{"--help", "--bogus"}, CliParse::Help},
      {{"--version"}, CliParse::Version},
      {{"frobnicate", "--version"}, CliParse::Version},
      {{"--bogus", "--help"}, CliParse::UsageError},
  };
  for (const auto& [argv, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(argv));
    CliArgs args;
    std::string error;
    EXPECT_EQ(parseCliArgs(argv, &args, &error), expected);
  }
}

// The same file answers both modes when no second one is given, and the suggested name "X.ngp" is
// ignored. Each number is used once, in order; the third question finds none left and gets
// NO_NUMBER.
TEST(TerminalFrontend, AnswersFileEveryTimeAndNumbersInOrder) {
  TerminalFrontend fe("out.ngp", {0x24, 0x41}, nullptr);
  EXPECT_EQ(fe.chooseFile("Select file for backup", "*.ngp", Frontend::FileMode::Create, "X.ngp"),
            "out.ngp");
  EXPECT_EQ(fe.chooseFile("Load a ROM", "*.ngp", Frontend::FileMode::Existing, nullptr), "out.ngp");
  EXPECT_EQ(fe.askNumber("Enter address"), 0x24u);
  EXPECT_EQ(fe.askNumber("Enter byte value"), 0x41u);
  EXPECT_EQ(fe.askNumber("Enter byte value"), NO_NUMBER);
}

// In a child process: the flag cannot be lowered again.
TEST(TerminalFrontend, CtrlCCancelsAndASecondOneDoesNotKill) {
  SKIP_WITHOUT(SystemFeature::InterruptSignals);
  // The exit code tells which check failed: 3 for a cancel before any signal, 4 for a Ctrl-C that
  // did not cancel, 5 for a cancel forgotten after progressClose. ExitedWithCode accepts only a
  // normal exit, so a child killed by one of the later signals fails the test too.
  EXPECT_EXIT(
      {
        installInterruptHandlers();
        TerminalFrontend fe("", {}, nullptr);
        fe.progressOpen("Backing up a ROM", 0, Frontend::Unit::Bytes);
        if (!fe.progressShown()) std::_Exit(3);
        raise(SIGINT);
        if (fe.progressShown()) std::_Exit(4);
        raise(SIGINT);
        raise(SIGTERM);
        raiseBrokenPipe();
        fe.progressClose();
        std::_Exit(fe.progressShown() ? 5 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A stopped run ends as a shell reports a command that signal ended (128 +
// its number), after its own clean-up: here a missing file, which alone gives
// 1. A hang-up outranks SIGTERM, which outranks Ctrl-C.
TEST(TerminalFrontend, StopSignalsGiveTheShellsStatus) {
  SKIP_WITHOUT(SystemFeature::InterruptSignals);
  enum class Stop { Int, Term, HangUp };
  struct Case {
    std::vector<Stop> stops;
    int status;
  };
  // With SIGHUP 1, SIGINT 2 and SIGTERM 15, the results are 129, 130 and 143. The mixed rows show
  // that rank decides and not order: a Ctrl-C after SIGTERM leaves 143, and a SIGTERM after a
  // hang-up leaves 129. The empty row gives the status of the missing file alone.
  const std::vector<Case> kCases = {
      {{}, EXIT_FAILED},
      {{Stop::Int}, 130},
      {{Stop::Int, Stop::Int}, 130},
      {{Stop::Term}, 143},
      {{Stop::Int, Stop::Term, Stop::Int}, 143},
      {{Stop::HangUp}, 129},
      {{Stop::HangUp, Stop::Term, Stop::Int}, 129},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.status);
    // Each case gets a child process of its own, so a stop noted in one can't carry over into the
    // next.
    EXPECT_EXIT(
        {
          installInterruptHandlers();
          for (Stop stop : c.stops) {
            // raise returns only after the handler has run, so the stops are already noted when
            // runCli starts.
            if (stop == Stop::Int) raise(SIGINT);
            if (stop == Stop::Term) raise(SIGTERM);
            if (stop == Stop::HangUp) raiseHangUp();
          }
          std::_Exit(runCli({"identify", "no-such-dir/missing.ngp"}));
        },
        ::testing::ExitedWithCode(c.status), "");
  }
}

TEST(ProgressLine, ShowsShareRateAndTimeLeft) {
  struct Case {
    float fraction;
    double elapsed;
    // Size of the whole job in bytes; 0 means it is unknown or not counted in bytes, and the line
    // then leaves out the rate.
    unsigned long total;
    bool cancelling;
    const char* line;
  };
  // At 0.5 of 524288 bytes after 10 s, 262144 bytes make 25.6 KiB/s, and the other half needs 10 s
  // more. At 0.01 after 100 s, 9900 s remain, shown as 2:45:00. The bar has 20 cells and rounds
  // down, so 0.99 fills 19. Fractions outside 0 to 1 are clamped, and at 0 there is nothing to
  // reckon a rate or time from, so dashes stand in. A cancel replaces the time left.
  const std::vector<Case> cases = {
      {0.0f, 0.0, 524288, false, "T [--------------------]   0%  --.- KiB/s  --:-- left"},
      {0.0f, 3.0, 524288, false, "T [--------------------]   0%  --.- KiB/s  --:-- left"},
      {0.5f, 10.0, 524288, false, "T [##########----------]  50%  25.6 KiB/s  0:10 left"},
      {0.25f, 30.0, 0, false, "T [#####---------------]  25%  1:30 left"},
      {0.01f, 100.0, 0, false, "T [--------------------]   1%  2:45:00 left"},
      {0.99f, 99.0, 1048576, false, "T [###################-]  99%  10.2 KiB/s  0:01 left"},
      {1.5f, 4.0, 4096, false, "T [####################] 100%  1.0 KiB/s  0:00 left"},
      {0.5f, 1.0, 4194304, false, "T [##########----------]  50%  2.0 MiB/s  0:01 left"},
      {-0.5f, 4.0, 4096, false, "T [--------------------]   0%  --.- KiB/s  --:-- left"},
      {0.5f, 10.0, 0, true, "T [##########----------]  50%  cancelling..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(progressLine("T", c.fraction, c.elapsed, c.total, c.cancelling), c.line);
  }
}

// save-convert takes two files and the layout to write; its options belong
// to it alone.
TEST(CliArgs, SaveConvertTakesInOutAndItsOptions) {
  // Follows one command line from the parser through operationOptions to the front end, with the
  // options placed between and after the two files.
  CliArgs args;
  std::string error;
  ASSERT_EQ(parseCliArgs({"save-convert", "in.ngf", "--to", "neopop", "out.flash", "--rom=g.ngp"},
                         &args, &error),
            CliParse::Run)
      << error;
  EXPECT_EQ(args.command, OperationId::SaveConvert);
  const OperationOptions options = operationOptions(args);
  EXPECT_EQ(options.saveFormat, "neopop");
  EXPECT_EQ(options.baseRom, "g.ngp");
  // With an output file given, the mode of the question picks the answer: Existing gets the input,
  // Create the output. Mixing them up would make the conversion write over its source.
  TerminalFrontend fe(args.file, args.numbers, nullptr, args.outFile);
  EXPECT_EQ(fe.chooseFile("", "", Frontend::FileMode::Existing, nullptr), "in.ngf");
  EXPECT_EQ(fe.chooseFile("", "", Frontend::FileMode::Create, nullptr), "out.flash");

  // --to is required, and its value is checked against the known formats: "race" is accepted, so
  // that row fails for its missing second file, while "ares" is refused itself. An empty output
  // name is an error of its own, not a missing operand.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } kCases[] = {
      {{"save-convert", "a", "b"}, "save-convert needs --to FORMAT"},
      {{"save-convert", "a", "--to", "race"}, "save-convert takes IN OUT"},
      {{"save-convert", "a", "b", "--to", "ares"}, "bad value for --to: 'ares'"},
      {{"save-convert", "a", "b", "--to", "raw", "--rom="}, "bad value for --rom: ''"},
      {{"save-convert", "a", "", "--to", "raw"}, "empty file name"},
      {{"--to", "race", "identify", "a"}, "--to applies to save-convert only"},
      {{"--rom", "g.ngp", "verify", "a"}, "--rom applies to save-convert only"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Fresh objects for each row, so that nothing parsed above or in an earlier row can affect the
    // message.
    CliArgs bad;
    std::string why;
    EXPECT_EQ(parseCliArgs(c.args, &bad, &why), CliParse::UsageError);
    EXPECT_EQ(why, c.error);
  }
}

}  // namespace
