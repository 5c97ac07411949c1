// Where the run starts on Linux: the login's home, else the real user's,
// else $HOME.
#include <gtest/gtest.h>
#include <pwd.h>

#include <string>

#include "app/home_directory.h"
#include "gui/scripted_home.h"

namespace {

// What each lookup answers in one case; null: that lookup fails.
struct Answers {
  const char* login;
  const char* loginHome;  // the login's entry's home; null: no entry
  const char* uidHome;    // the real user id's entry's home; null: no entry
  const char* homeVariable;
};
Answers answers;
struct passwd entry;

const struct passwd* entryWithHome(const char* home) {
  if (!home) return nullptr;
  entry = {};
  entry.pw_dir = const_cast<char*>(home);
  return &entry;
}

const HomeLookups kScripted = {
    [] { return answers.login; },
    [](const char*) { return entryWithHome(answers.loginHome); },
    [] { return entryWithHome(answers.uidHome); },
    [] { return answers.homeVariable; },
};

struct HomeCase {
  const char* name;
  Answers answers;
  const char* expected;
};

const HomeCase kHomeCases[] = {
    {"LoginsEntryFirst", {"ann", "/home/ann", "/home/uid", "/env"}, "/home/ann"},
    {"NoLoginTakesTheRealUsersEntry", {nullptr, "/home/ann", "/home/uid", "/env"}, "/home/uid"},
    {"LoginWithoutEntryTakesTheRealUsersEntry",
     {"ghost", nullptr, "/home/uid", "/env"},
     "/home/uid"},
    {"LoginEntryWithEmptyHomeIsNoAnswer", {"ann", "", "/home/uid", "/env"}, "/home/uid"},
    {"NoEntriesTakeHome", {nullptr, nullptr, nullptr, "/env"}, "/env"},
    {"NothingKnown", {nullptr, nullptr, nullptr, nullptr}, nullptr},
    {"EmptyHomeIsNoAnswer", {nullptr, nullptr, nullptr, ""}, nullptr},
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

void scriptHomeAnswer(const char* dir) { answers = {nullptr, nullptr, dir, nullptr}; }
