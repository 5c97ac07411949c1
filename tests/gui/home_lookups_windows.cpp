// Where the run starts on Windows: %USERPROFILE%, else the system's known
// folder for the profile.
#include <gtest/gtest.h>

#include <string>

#include "app/home_directory.h"
#include "gui/scripted_home.h"

namespace {

// What each lookup answers in one case; null: that lookup fails.
struct Answers {
  const char* profileVariable;
  const char* profileFolder;
};
Answers answers;

const HomeLookups kScripted = {
    [] { return answers.profileVariable; },
    [] { return answers.profileFolder; },
};

struct HomeCase {
  const char* name;
  Answers answers;
  const char* expected;
};

const HomeCase kHomeCases[] = {
    {"VariableFirst", {"C:\\Users\\ann", "C:\\Users\\known"}, "C:\\Users\\ann"},
    {"NoVariableTakesTheKnownFolder", {nullptr, "C:\\Users\\known"}, "C:\\Users\\known"},
    {"EmptyVariableIsNoAnswer", {"", "C:\\Users\\known"}, "C:\\Users\\known"},
    {"NothingKnown", {nullptr, nullptr}, nullptr},
    {"EmptyFolderIsNoAnswer", {nullptr, ""}, nullptr},
};

class HomeDirectory : public testing::TestWithParam<HomeCase> {};

TEST_P(HomeDirectory, FirstLookupThatKnowsItWins) {
  answers = GetParam().answers;
  const char* found = findHomeDirectory(kScripted);
  if (GetParam().expected) {
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, GetParam().expected);
  } else {
    EXPECT_EQ(found, nullptr) << found;
  }
}

INSTANTIATE_TEST_SUITE_P(Lookups, HomeDirectory, testing::ValuesIn(kHomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

const HomeLookups& scriptedHome() { return kScripted; }

void scriptHomeAnswer(const char* dir) { answers = {dir, nullptr}; }
