// Where the run starts on Linux: the login's home, else the real user's,
// else $HOME.
#include <pwd.h>

#include <cstddef>
#include <iterator>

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

struct SystemCase {
  HomeCase shown;
  Answers answers;
};

const SystemCase kSystemCases[] = {
    {{"LoginsEntryFirst", "/home/ann"}, {"ann", "/home/ann", "/home/uid", "/env"}},
    {{"NoLoginTakesTheRealUsersEntry", "/home/uid"}, {nullptr, "/home/ann", "/home/uid", "/env"}},
    {{"LoginWithoutEntryTakesTheRealUsersEntry", "/home/uid"},
     {"ghost", nullptr, "/home/uid", "/env"}},
    {{"LoginEntryWithEmptyHomeIsNoAnswer", "/home/uid"}, {"ann", "", "/home/uid", "/env"}},
    {{"NoEntriesTakeHome", "/env"}, {nullptr, nullptr, nullptr, "/env"}},
    {{"NothingKnown", nullptr}, {nullptr, nullptr, nullptr, nullptr}},
    {{"EmptyHomeIsNoAnswer", nullptr}, {nullptr, nullptr, nullptr, ""}},
};

}  // namespace

const HomeLookups& scriptedHome() { return kScripted; }

void scriptHomeAnswer(const char* dir) { answers = {nullptr, nullptr, dir, nullptr}; }

std::size_t homeCaseCount() { return std::size(kSystemCases); }

const HomeCase& homeCase(std::size_t index) { return kSystemCases[index].shown; }

void scriptHomeCase(std::size_t index) { answers = kSystemCases[index].answers; }
