// The GUI's command line: its own --help, --version and file, the toolkit's
// switches passed on, anything else a usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

using Action = GuiCommandLine::Action;

struct CommandLineCase {
  std::vector<std::string> args;  // after the program's name
  Action action;
  // Compared only when the action is Run, as are toolkitArgs.
  std::string file;
  std::vector<std::string> toolkitArgs;  // after the program's name
  // Compared for every action, and empty unless the action is Usage.
  std::string fault;
};

// The toolkit switches here are its defaults, so parsing them changes
// nothing for the tests that follow.
const CommandLineCase kCases[] = {
    {{}, Action::Run, "", {}, ""},
    {{"game.ngp"}, Action::Run, "game.ngp", {}, ""},
    {{"-kbd", "save.ngf", "-dnd"}, Action::Run, "save.ngf", {"-kbd", "-dnd"}, ""},
    {{"--", "-odd name.ngp"}, Action::Run, "-odd name.ngp", {}, ""},
    {{"-"}, Action::Run, "-", {}, ""},
    {{"--help", "game.ngp"}, Action::Help, "", {}, ""},
    {{"-h"}, Action::Help, "", {}, ""},
    {{"game.ngp", "--version"}, Action::Version, "game.ngp", {}, ""},
    {{"--bogus"}, Action::Usage, "", {}, "unknown option '--bogus'"},
    {{"-x"}, Action::Usage, "", {}, "unknown option '-x'"},
    {{"game.ngp", "-geometry"}, Action::Usage, "", {}, "unknown option '-geometry'"},
    {{"a.ngp", "b.ngp"}, Action::Usage, "", {}, "more than one file: 'b.ngp'"},
};

TEST(GuiCommandLineTest, EachLine) {
  for (const CommandLineCase& c : kCases) {
    // Owns the characters argv points to, so it must be filled before the pointers are taken and
    // must outlive the parsed line, whose toolkitArgs are read below.
    std::vector<std::string> words = {"vanterra"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    // As in main, a null follows the last argument and is not counted: argc comes from words, not
    // from argv.
    argv.push_back(nullptr);
    const std::string shown = ::testing::PrintToString(c.args);
    SCOPED_TRACE(shown);

    const GuiCommandLine line = parseGuiCommandLine(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.fault, c.fault);
    if (c.action == Action::Usage) continue;
    if (c.action == Action::Run) {
      EXPECT_EQ(line.file, c.file);
      std::vector<std::string> toolkit;
      // Ends the test here if the list is empty, since back() and the index 0 below need an
      // element.
      ASSERT_FALSE(line.toolkitArgs.empty());
      EXPECT_EQ(line.toolkitArgs.back(), nullptr);
      // Leaves out the program's name at the front and the null at the end: for "vanterra",
      // "-kbd", "-dnd", null the size is 4, so i takes 1 and 2.
      for (std::size_t i = 1; i + 1 < line.toolkitArgs.size(); ++i)
        toolkit.push_back(line.toolkitArgs[i]);
      EXPECT_EQ(std::string(line.toolkitArgs[0]), "vanterra");
      EXPECT_EQ(toolkit, c.toolkitArgs);
    }
  }
}

TEST(GuiCommandLineTest, ExitStatusOfEachAnswer) {
  // Both streams are captured across both calls, so the two full comparisons at the end also show
  // that the version goes to stdout alone and the usage error to stderr alone.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  GuiCommandLine line;
  line.action = Action::Version;
  EXPECT_EQ(answerGuiCommandLine(line), 0);
  line.action = Action::Usage;
  line.fault = "unknown option '-x'";
  // A usage error exits with 2, and its fault text is printed after the program's name, ahead of
  // the usage line.
  EXPECT_EQ(answerGuiCommandLine(line), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "vanterra v1.2 build 1001\nGPL-3.0-or-later free software, no warranty.\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vanterra: unknown option '-x'\n"
            "Usage: vanterra [--help] [--version] [TOOLKIT OPTION]... [FILE]\n");
}

}  // namespace
