// Where the run starts on Windows: %USERPROFILE%, else the system's known
// folder for the profile.

#include <cstddef>
#include <iterator>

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

struct SystemCase {
  HomeCase shown;
  Answers answers;
};

const SystemCase kSystemCases[] = {
    {{"VariableFirst", "C:\\Users\\ann"}, {"C:\\Users\\ann", "C:\\Users\\known"}},
    {{"NoVariableTakesTheKnownFolder", "C:\\Users\\known"}, {nullptr, "C:\\Users\\known"}},
    {{"EmptyVariableIsNoAnswer", "C:\\Users\\known"}, {"", "C:\\Users\\known"}},
    {{"NothingKnown", nullptr}, {nullptr, nullptr}},
    {{"EmptyFolderIsNoAnswer", nullptr}, {nullptr, ""}},
};

}  // namespace

const HomeLookups& scriptedHome() { return kScripted; }

void scriptHomeAnswer(const char* dir) { answers = {dir, nullptr}; }

std::size_t homeCaseCount() { return std::size(kSystemCases); }

const HomeCase& homeCase(std::size_t index) { return kSystemCases[index].shown; }

void scriptHomeCase(std::size_t index) { answers = kSystemCases[index].answers; }
